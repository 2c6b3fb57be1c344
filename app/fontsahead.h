#pragma once

#include <future>

// The machine's font configuration (fontconfig's configuration files and its
// caches of the installed fonts), read on a thread of its own from the moment
// this is built, so that it is read while the application connects to the
// display. Qt's font database is built from the configuration fontconfig
// holds once it is loaded; reading it costs a window more than building its
// controls. Nothing but fontconfig's own loaded configuration crosses threads.
class FontConfigurationAhead {
public:
    FontConfigurationAhead();

    // Waits until the configuration is read. Call it before the first font is
    // looked up: a lookup before then would read the configuration a second
    // time beside the thread.
    void wait();

private:
    std::future<void> loaded_;
};
