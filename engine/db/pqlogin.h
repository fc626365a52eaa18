// A libpq login made from keywords and values: the server probe's and the statement
// deadline's question whether a server answers. Blocks the calling thread for the login's own
// connect time-out, so only workers call it.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <utility>
#include <vector>

namespace hall {

// libpq's keywords and their values, in order.
using LoginSettings = std::vector<std::pair<std::string, std::string>>;

// The connection libpq made of `settings` (check PQstatus); the caller finishes it.
PGconn *LoginWith(const LoginSettings &settings);

} // namespace hall
