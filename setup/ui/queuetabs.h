// The later tabs of the queue configuration window over the running engine: the caller
// that makes the window (the main window, the configuration program) installs them once.
#pragma once

namespace hall {

class frmQueue;
struct QueueEngine;
struct UniVniTable;

// Installs the "Main Display" page (directions of `engine`) and the "HUB Assignment" page
// (its database) into `window`, which owns them. `engine` and `uniVni` must outlive it.
void InstallQueueTabs(frmQueue &window, QueueEngine &engine, const UniVniTable &uniVni);

} // namespace hall
