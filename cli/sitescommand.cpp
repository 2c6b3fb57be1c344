#include "sitescommand.h"

#include "numberimport.h"
#include "terminal.h"

#include "core/error.h"
#include "core/fields.h"
#include "core/memoryfields.h"
#include "spreadsheet/table.h"
#include "store/configfile.h"
#include "store/trimmed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view SitePlaceholder = "{site}";

std::string encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The rows of each site, under the file's header, in the order the sites
// first appear.
struct SiteRows {
    std::string name;
    Table rows;
};

std::vector<SiteRows> siteRows(const Table& table, const std::string& path) {
    const std::optional<std::size_t> siteAt =
        table.empty() ? std::nullopt : columnNamed(table.front(), {foldedName("site")});
    if (!siteAt) {
        throw AppError(path + ": the first row names no 'site' column (site,list,position,number)");
    }
    std::vector<SiteRows> sites;
    for (std::size_t n = 1; n < table.size(); ++n) {
        const std::string name(trimmed(table[n].at(*siteAt).text, " \t\n"));
        if (name.empty()) {
            throw AppError(path + ", line " + std::to_string(table[n].line) + ": no site named");
        }
        auto site = std::ranges::find(sites, name, &SiteRows::name);
        if (site == sites.end()) {
            sites.push_back({name, {table.front()}});
            site = sites.end() - 1;
        }
        site->rows.push_back(table[n]);
    }
    return sites;
}

// The site's name as a file's name: a path's characters, control characters
// and a leading dot each become "_", so the file stays in the folder.
QString fileNameOf(const std::string& site) {
    QString name = QString::fromUtf8(site);
    for (QChar& c : name) {
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = '_';
        }
    }
    if (name.startsWith('.')) {
        name[0] = '_';
    }
    return name + QStringLiteral(".kst");
}

// The site's name as the dialer's texts hold it: one byte a character.
std::string textBytes(const std::string& site, const std::string& path) {
    const QString name = QString::fromUtf8(site);
    for (const QChar c : name) {
        if (c.unicode() > 0xff) {
            throw AppError(path + ": site '" + site +
                           "' holds a character an SMS text cannot hold");
        }
    }
    return name.toLatin1().toStdString();
}

// Every SMS text holding {site} with the site's name in its place, within
// the text's limit.
void nameTheSite(MemoryFields& fields, const std::string& site, const std::string& path) {
    const std::string bytes = textBytes(site, path);
    for (const Field& field : fieldCatalogue()) {
        if (field.kind != FieldKind::SmsText) {
            continue;
        }
        std::string text = fields.text(field.name);
        for (std::size_t at = text.find(SitePlaceholder); at != std::string::npos;
             at = text.find(SitePlaceholder, at + bytes.size())) {
            text.replace(at, SitePlaceholder.size(), bytes);
        }
        if (field.limit > 0 && text.size() > static_cast<std::size_t>(field.limit)) {
            throw AppError(path + ": site '" + site + "': " + visiblePlace(field) + " would hold " +
                           std::to_string(text.size()) +
                           " characters with the site's name; it "
                           "takes " +
                           std::to_string(field.limit));
        }
        fields.setText(field.name, text);
    }
}

} // namespace

std::vector<SiteConfiguration> siteConfigurations(const std::string& templatePath,
                                                  const QString& sitesFile) {
    const std::string sitesPath = encoded(sitesFile);
    std::vector<SiteConfiguration> made;
    bool refused = false;
    for (const SiteRows& site : siteRows(readTable(sitesFile), sitesPath)) {
        auto fields = std::make_unique<MemoryFields>();
        // The template's left backup told once, as Open tells it.
        if (const OpenedFile opened = openConfiguration(*fields, templatePath);
            opened.notice && made.empty()) {
            report(*opened.notice);
        }
        const NumberImport imported = importNumbers(site.rows, {});
        for (const RefusedRow& row : imported.refused) {
            report(sitesPath + ", line " + std::to_string(row.line) + ": " + row.why);
            refused = true;
        }
        for (const ImportedList& list : imported.lists) {
            if (list.numbers.size() > static_cast<std::size_t>(list.list->chain->length)) {
                throw AppError(sitesPath + ": site '" + site.name + "' has " +
                               std::to_string(list.numbers.size()) + " numbers for " +
                               list.list->name + ", which takes " +
                               std::to_string(list.list->chain->length));
            }
            replaceNumbers(*fields, *list.list, list.numbers);
        }
        nameTheSite(*fields, site.name, sitesPath);
        made.push_back({site.name, std::move(fields)});
    }
    if (refused) {
        throw AppError("Nothing done: rows of " + sitesPath + " cannot be taken");
    }
    return made;
}

void sitesCommand(const Invocation& invocation) {
    if (!QFileInfo(invocation.output).isDir()) {
        throw AppError(Failure{Failure::Kind::FileWrite, encoded(invocation.output), ENOTDIR, true,
                               "not a folder"});
    }
    // Every site is made before any is written: a refusal writes nothing.
    const std::vector<SiteConfiguration> sites =
        siteConfigurations(configurationPath(invocation), invocation.otherFile);
    QStringList paths;
    for (const SiteConfiguration& site : sites) {
        const QString path = QDir(invocation.output).filePath(fileNameOf(site.name));
        if (paths.contains(path)) {
            throw AppError(encoded(invocation.otherFile) + ": two sites would be written to " +
                           encoded(path));
        }
        paths << path;
    }
    for (std::size_t n = 0; n < sites.size(); ++n) {
        const std::string path = encoded(paths[static_cast<qsizetype>(n)]);
        saveConfiguration(*sites[n].fields, path);
        writeErr(path + "\n");
    }
}
