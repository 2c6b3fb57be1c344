#pragma once

#include "commandline.h"

#include "archive/location.h"
#include "archive/unitrecord.h"
#include "core/image.h"

#include <QString>

// The archive a command records into or reads: --archive, else the user's
// setting, else the local file; a text that names none is a usage error.
ArchiveLocation chosenArchive(const Invocation& invocation);

// history: the units listed, one shown, its configuration written out, two
// compared, or the units kept here pushed to the shared archive.
ExitCode historyCommand(const Invocation& invocation);

// The image the unit's dialer received: its configuration with the clock
// record sent.
ImageTable unitImage(const UnitRecord& unit);

// The unit named by `id` (or the start of it) in the chosen archive.
UnitRecord archivedUnit(const Invocation& invocation, const QString& id);
