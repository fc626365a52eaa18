// A libpq login from keywords and values.
#include "engine/db/pqlogin.h"

namespace hall {

PGconn *LoginWith(const LoginSettings &settings)
{
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (const auto &[key, value] : settings) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

} // namespace hall
