#pragma once
// Test helper of the uninstaller: a removal view that records what the window would show.

#include "uninstall/form1_core.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tavorin::test {

struct RecordingRemovalView : uninstall::RemovalView {
    std::vector<std::string> messages;
    int busy = 0, maxBusy = 0;
    void setBusy(bool b) override {
        busy += b ? 1 : -1;
        maxBusy = std::max(maxBusy, busy);
    }
    void message(const std::string& text, bool) override { messages.push_back(text); }
};

} // namespace tavorin::test
