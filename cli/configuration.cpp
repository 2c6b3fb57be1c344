#include "configuration.h"

#include "store/configfile.h"

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    openConfiguration(fields_, path);
}

void OpenedConfiguration::build(ImageTable& table, const Clock& clock) const {
    ImageBuilder(clock).fill(fields_, table);
}
