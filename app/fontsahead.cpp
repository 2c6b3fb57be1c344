#include "fontsahead.h"

#include <fontconfig/fontconfig.h>

FontConfigurationAhead::FontConfigurationAhead()
    : loaded_(std::async(std::launch::async, [] {
          // A configuration that fails to load leaves Qt to meet the failure
          // when it builds its font database, as without reading ahead.
          FcInit();
      })) {}

void FontConfigurationAhead::wait() {
    if (loaded_.valid()) {
        loaded_.get();
    }
}
