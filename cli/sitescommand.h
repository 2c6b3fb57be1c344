#pragma once

#include "commandline.h"

#include "core/memoryfields.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

// A site's configuration: the template with the lists the site names
// replaced and {site} in its SMS texts replaced by its name.
struct SiteConfiguration {
    std::string name;
    std::unique_ptr<MemoryFields> fields;
};

// Every site of the sites file (site,list,position,number) over the template,
// in the order the sites first appear. A row that cannot be taken is
// reported by its line and, like a site whose text would be too long, ends it
// with AppError.
std::vector<SiteConfiguration> siteConfigurations(const std::string& templatePath,
                                                  const QString& sitesFile);

// sites: one configuration file per site of the sites file, written into the
// folder -o names.
void sitesCommand(const Invocation& invocation);
