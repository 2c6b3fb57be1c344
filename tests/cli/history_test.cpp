// The archive through the real program: send records each unit, history
// reads it back, with simulated dialers, into the local SQLite file and into
// a PostgreSQL server of the test's own.

#include "dialersim.h"
#include "postgresserver.h"
#include "programmerrun.h"

#include "archive/archive.h"
#include "cli/configuration.h"
#include "core/sendframe.h"
#include "store/filereplace.h"
#include "store/savebackup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QString DataFolder = QStringLiteral(CLI_TEST_DATA);

Finished run(const QStringList& arguments) {
    return runProgrammer(arguments);
}

// WriteOnly empties an existing file first, so shorter bytes leave no old tail behind. Nothing
// translates line ends, and the file is closed on return, before a program started next reads it.
// ASSERT leaves only this function: after a failed open the calling test goes on.
void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Empty parts are dropped, so the newline that ends the output does not count as a line.
QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

// Each test gets a fresh folder and registry and no dialers until it calls startDialers. The order
// of the members matters: registry is built from folder, and the dialers are destroyed before the
// folder they work in.
class History : public ::testing::Test {
protected:
    // Names go on from the dialers already held: with two in the list the next is dialer3. After
    // dialers.clear() the count begins at dialer1 again.
    void startDialers(int count, const QStringList& options = {}) {
        for (int n = 0; n < count; ++n) {
            dialers.push_back(std::make_unique<DialerSimProcess>(
                registry, options, QStringLiteral("dialer%1").arg(dialers.size() + 1)));
        }
    }
    // Names the port of every dialer now in the list, so a test that wants to send to some of them
    // builds its own arguments. What is in more comes last, after the answer timeout of 10.
    QStringList send(const QString& file, const QStringList& more = {}) const {
        QStringList arguments{"send", file, "--registry", registry, "--answer-timeout", "10"};
        for (const auto& dialer : dialers) {
            arguments << "--port" << dialer->ownPort();
        }
        return arguments + more;
    }
    // The short ids history lists, newest first.
    static QStringList listedIds(const QStringList& more = {}) {
        // EXPECT and not ASSERT, which cannot stand in a function that returns a value. The id is
        // what comes before the first space of each line.
        const Finished listed = run(QStringList{"history"} + more);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        QStringList ids;
        for (const QString& line : lines(listed.out)) {
            ids << line.section(' ', 0, 0);
        }
        return ids;
    }

    QTemporaryDir folder;
    QString registry = folder.filePath("registry.reg");
    std::vector<std::unique_ptr<DialerSimProcess>> dialers;
};

TEST_F(History, GivesBackWhatEachUnitWasSent) {
    startDialers(1);
    const QString small = DataFolder + "/small.kst";
    const QString relay = folder.filePath("fire.kst");
    // One word differs between the two files, so the diffs further down have something to show.
    writeFileBytes(
        relay,
        QByteArray::fromStdString(readFileBytes(small.toStdString())).replace("Smoke!", "Fire!"));
    ASSERT_EQ(run(send(small)).exitCode, 0);
    ASSERT_EQ(run(send(relay)).exitCode, 0);

    const Finished listed = run({"history"});
    ASSERT_EQ(lines(listed.out).size(), 2) << listed.out.toStdString();
    // Columns stand two spaces apart. value() gives an empty string for a column that is missing,
    // so a short line fails the comparison and does not end the test program.
    const QStringList newest = lines(listed.out)[0].split("  ");
    EXPECT_EQ(newest.value(2), "-");
    EXPECT_EQ(newest.value(3), "fire.kst");
    EXPECT_EQ(newest.value(4), "programmed");
    EXPECT_EQ(newest.value(6), dialers[0]->ownPort());
    // The newest comes first: ids[0] is fire.kst and ids[1] is small.kst. The search by file name
    // just below takes part of the name and ignores case.
    const QStringList ids = listedIds();
    EXPECT_EQ(listedIds({"--file", "SMALL"}), QStringList{ids[1]});

    // Written out as sent: diff finds it the same, and a Save of what it
    // opens writes the same bytes again.
    const QString got = folder.filePath("got.kst");
    const Finished get = run({"history", "get", ids[1], "-o", got});
    ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(run({"diff", got, small}).exitCode, 0);
    const std::string bytes = readFileBytes(got.toStdString());
    EXPECT_EQ(OpenedConfiguration::ofText(bytes).savedText(), bytes);

    const Finished shown = run({"history", "show", ids[1]});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.out.contains("Result:     programmed\n")) << shown.out.toStdString();
    // Both end in the clock's line, which describe words with the time it
    // runs at: a minute may turn between the two.
    const auto beforeClock = [](const QString& text) {
        // Without a clock line lastIndexOf gives -1, and left(-1) is the whole text, so the
        // comparison then covers everything.
        return text.left(text.lastIndexOf(QStringLiteral("Clock: ")));
    };
    // show puts lines of its own, such as the result, before the description, hence endsWith and
    // not equality.
    EXPECT_TRUE(beforeClock(shown.out).endsWith(beforeClock(run({"describe", small}).out)))
        << shown.out.toStdString();

    // The exit code tells the outcome as that of diff does: 0 with no output for the same
    // configuration, 1 for a difference.
    const Finished same = run({"history", "diff", ids[1], ids[1]});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, "");
    const Finished differs = run({"history", "diff", ids[1], ids[0]});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_EQ(differs.out, run({"diff", small, relay}).out);

    const Finished sheet = run({"sheet", "--unit", ids[0], "-o", "-"});
    EXPECT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    EXPECT_TRUE(sheet.out.contains("fire.kst"));
    EXPECT_TRUE(sheet.out.contains("port " + dialers[0]->ownPort()));

    const Finished missing = run({"history", "show", "ffffffff"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("No unit ffffffff in the archive "))
        << missing.err.toStdString();
}

// get writes as Save does: over a file whose Save was cut short (its
// previous text kept in the programmer's backup folder) it writes nothing.
TEST_F(History, GetRefusesAFileWhoseSaveWasCutShort) {
    startDialers(1);
    const QString small = DataFolder + "/small.kst";
    ASSERT_EQ(run(send(small)).exitCode, 0);
    const QString id = listedIds().value(0);

    const QString cache = folder.filePath("cache");
    // The program run below inherits this variable and looks for its backups under the folder. It
    // is taken away right after that run, so that later programs do not get it.
    ASSERT_TRUE(qputenv("XDG_CACHE_HOME", cache.toLocal8Bit()));
    const QString target = folder.filePath("target.kst");
    const QByteArray whole = QByteArray::fromStdString(readFileBytes(small.toStdString()));
    writeFileBytes(target, whole);
    const std::string path = target.toStdString();
    struct stat info {};
    // The backup is made with the file's details as they are before it is torn.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    {
        // The block ends the backup object before the file is torn, as if the saving program were
        // gone. What keep wrote outlasts it, and get has to find it there.
        SaveBackup backup(cache.toStdString() + "/tarvik-programmer", info);
        ASSERT_EQ(backup.keep(path, whole.toStdString(), "the new text"), 0);
    }
    // The first 100 bytes stand for a write that stopped early. The last check wants just these
    // bytes back, which shows that the refused get left the file alone.
    const QByteArray torn = whole.left(100);
    writeFileBytes(target, torn);

    const Finished refused = run({"history", "get", id, "-o", target});
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Not saved: a Save of " + target + " was cut short"))
        << refused.err.toStdString();
    EXPECT_EQ(QByteArray::fromStdString(readFileBytes(path)), torn);
}

// A programmer stopped by a signal mid-transfer records the unit as
// interrupted; one killed outright records nothing of it, and the archive
// keeps every unit before it whole.
TEST_F(History, KeepsNoHalfUnitOfAProgrammerStoppedMidTransfer) {
    startDialers(1, {"--pace"});
    const QString small = DataFolder + "/small.kst";
    for (const int signal : {SIGTERM, SIGKILL}) {
        ProgrammerSession programmer(send(small));
        // The signal waits until record 24 is announced, so the transfer has surely begun. Both
        // programmers send the same file to the same dialer, one after the other.
        programmer.said("Record 24 of 239");
        programmer.interrupt(signal);
        programmer.end();
    }
    const Finished interrupted = run({"history", "--long", "--result", "interrupted"});
    EXPECT_EQ(interrupted.exitCode, 0) << interrupted.err.toStdString();
    EXPECT_EQ(interrupted.out.count("Unit:"), 1) << interrupted.out.toStdString();
    // Two programmers were stopped, but only the one ended by SIGTERM may have left a unit.
    EXPECT_EQ(listedIds().size(), 1);
    const Archive archive(localArchive());
    const UnitRecord unit = archive.units().front();
    // The unit tells how far the transfer got: at least the 24 already announced, and short of the
    // last, 239. The configuration beside it is whole all the same.
    EXPECT_GE(unit.record, 24);
    EXPECT_LT(unit.record, 239);
    EXPECT_EQ(unit.configuration.toStdString(),
              OpenedConfiguration(small.toStdString()).savedText());
}

TEST_F(History, AnArchiveThatIsNoDatabaseLeavesProgrammingAsItWas) {
    startDialers(1);
    const QString path = localArchive().path;
    // writeFileBytes creates no folders, and no program has used the archive in this test yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // SQLite knows its files by a fixed header, which a run of x does not have, so it answers that
    // the file is not a database.
    writeFileBytes(path, QByteArray(8192, 'x'));
    const QString message = path + " is not an archive: the file holds no database (file is not "
                                   "a database)";
    const Finished sent = run(send(DataFolder + "/small.kst"));
    // The same message has two weights: for send it is a warning after a transfer that succeeded,
    // for history it is the error that ends the command with 1.
    EXPECT_EQ(sent.exitCode, 0);
    EXPECT_TRUE(sent.err.endsWith("warning: the unit is not recorded: " + message + "\n"))
        << sent.err.toStdString();
    EXPECT_EQ(dialers[0]->memory().size(), 239U);
    const Finished listed = run({"history"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.err, message + "\n");
}

// The fixture is made anew for each test, so every test has a server of its own. The check for
// PostgreSQL stands in SetUp and thereby covers all tests of the fixture.
class SharedHistory : public History {
protected:
    void SetUp() override { SKIP_WITHOUT_POSTGRES(server); }
    PostgresServer server;
};

// Two benches of four dialers each, at the same time, into one archive
// neither has used before.
TEST_F(SharedHistory, TakesEveryUnitOfTwoProgrammersAtOnce) {
    const QString url = server.createDatabase("workshop");
    startDialers(8);
    const QString small = DataFolder + "/small.kst";
    std::vector<std::unique_ptr<ProgrammerSession>> benches;
    // Bench 0 takes dialers 0 to 3 and bench 1 takes 4 to 7: the third port of bench 1 is 1 * 4 +
    // 2 = 6. Both are started before either is waited for, or they would not meet in the archive.
    for (int bench = 0; bench < 2; ++bench) {
        QStringList arguments{"send", small, "--registry", registry, "--archive", url};
        for (int n = 0; n < 4; ++n) {
            arguments << "--port" << dialers[static_cast<std::size_t>(bench * 4 + n)]->ownPort();
        }
        benches.push_back(std::make_unique<ProgrammerSession>(arguments));
    }
    for (auto& bench : benches) {
        const Finished ended = bench->end();
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        EXPECT_FALSE(ended.err.contains("warning")) << ended.err.toStdString();
    }
    const std::vector<UnitRecord> units = Archive(*parseArchiveLocation(url)).units();
    QStringList ports;
    QStringList ids;
    for (const UnitRecord& unit : units) {
        ports << unit.port;
        ids << unit.id;
    }
    // Units arrive in no fixed order, so the ports are sorted before they are compared. Equal
    // lists mean one unit for each dialer, none lost and none twice; eight different ids mean that
    // the two programs never gave the same one.
    ports.sort();
    ids.removeDuplicates();
    QStringList expected;
    for (const auto& dialer : dialers) {
        expected << dialer->ownPort();
    }
    expected.sort();
    EXPECT_EQ(ports, expected);
    EXPECT_EQ(ids.size(), 8);
}

TEST_F(SharedHistory, KeepsUnitsLocallyWhileTheServerIsDownAndPushesThemOnce) {
    const QString url = server.createDatabase("workshop");
    startDialers(1);
    ProgrammerSession batch(send(DataFolder + "/small.kst", {"--repeat", "--archive", url}));
    // The prompt shows that the first unit is done with while the server still runs. Only then is
    // the server stopped, so just the second unit has to be kept locally.
    batch.said("Connect the next dialer");
    ASSERT_TRUE(server.stop());
    batch.type("\n");
    // The 2 waits for the prompt's second showing; the first is already in the output and would
    // match at once.
    batch.said("Connect the next dialer", 2);
    batch.type("q\n");
    const Finished ended = batch.end();
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_TRUE(ended.err.contains("warning: The shared archive " + url + " cannot be reached ("))
        << ended.err.toStdString();
    EXPECT_EQ(dialers[0]->memory().size(), 239U);

    ASSERT_TRUE(server.start());
    // One of one: the first unit went straight to the server and is not in the local archive. A
    // second push finds the unit there and adds nothing, so the server ends with two, one sent
    // directly and one pushed.
    EXPECT_EQ(run({"history", "push", "--archive", url}).out,
              "1 of 1 units pushed to " + url + "; the others were there already.\n");
    EXPECT_EQ(run({"history", "push", "--archive", url}).out,
              "0 of 1 units pushed to " + url + "; the others were there already.\n");
    EXPECT_EQ(listedIds({"--archive", url}).size(), 2);
}

TEST_F(SharedHistory, AServerRefusingTheLoginLeavesProgrammingAsItWas) {
    QString url = server.createDatabase("workshop");
    // Only the user in the address changes. The server runs and answers, so this is a refusal and
    // not a server out of reach, and the warning carries the server's own FATAL text.
    url.replace("archive@", "stranger@");
    startDialers(1);
    const Finished sent = run(send(DataFolder + "/small.kst", {"--archive", url}));
    EXPECT_EQ(sent.exitCode, 0);
    EXPECT_TRUE(sent.err.contains("warning: The shared archive " + url + " refused the login ("))
        << sent.err.toStdString();
    EXPECT_TRUE(sent.err.contains("FATAL: role \"stranger\" does not exist)"));
    EXPECT_EQ(dialers[0]->memory().size(), 239U);
    EXPECT_EQ(listedIds().size(), 1) << "the unit is kept locally";
}

// A template and a file of sites: each site's configuration is the template
// with the lists the site names replaced and {site} in its texts.
class Sites : public History {
protected:
    // The placeholder goes into one text of small.kst, so every site's file differs from the
    // template there even when its lists do not.
    void SetUp() override {
        QByteArray text =
            QByteArray::fromStdString(readFileBytes((DataFolder + "/small.kst").toStdString()));
        text.replace("memoSMSV2=Smoke!", "memoSMSV2=Smoke at {site}!");
        writeFileBytes(templateFile, text);
        QDir().mkpath(out);
    }
    Finished sites(const QByteArray& rows) {
        writeFileBytes(sitesFile, "site,list,position,number\r\n" + rows);
        return run({"sites", templateFile, sitesFile, "-o", out});
    }
    // Sorted by name, whatever order the files were written in. Names that begin with a dot are
    // hidden files and would not be listed.
    QStringList written() const { return QDir(out).entryList(QDir::Files, QDir::Name); }

    QString templateFile = folder.filePath("template.kst");
    QString sitesFile = folder.filePath("sites.csv");
    QString out = folder.filePath("out");
};

TEST_F(Sites, EachSiteGetsItsListsAndItsNameOverTheTemplate) {
    // Four rows make three files, since both rows of Hotel Tatra go into one, and position 2 may
    // come before position 1. In file names a slash becomes an underscore and the site .. becomes
    // _. before the ending .kst is added. The texts keep the name as the row gives it.
    const Finished made = sites("Hotel Tatra,output1-ring,2,0905000312\r\n"
                                "Hotel Tatra,output1-ring,1,+421905000311\r\n"
                                "Farm/Barn,input1-sms,1,+421911222333\r\n"
                                "..,output1-ring,1,0911000111\r\n");
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(written(), (QStringList{"Farm_Barn.kst", "Hotel Tatra.kst", "_..kst"}));
    const Finished tatra = run({"diff", templateFile, out + "/Hotel Tatra.kst"});
    EXPECT_EQ(tatra.out, "Input 2, SMS on activation: \"Smoke at {site}!\" → \"Smoke at Hotel "
                         "Tatra!\"\nOutput 1, ringing position 1: 1234 → +421905000311\n"
                         "Output 1, ringing position 2: (none) → 0905000312\n")
        << tatra.out.toStdString();
    const Finished farm = run({"diff", templateFile, out + "/Farm_Barn.kst"});
    EXPECT_TRUE(farm.out.startsWith("Input 1, SMS position 1: +421905111222 → +421911222333\n"))
        << farm.out.toStdString();
}

TEST_F(Sites, ARefusedSiteOrRowWritesNothing) {
    // In the second case the text is 9 characters before the name, 120 of name and 1 after: 130.
    // Its first row is good, which shows that one refused site holds back the others too. In the
    // third, A/B and A_B both come to A_B.kst.
    const struct {
        QByteArray rows;
        QString error;
    } cases[] = {
        {"Farm,output1-ring,1,0905x\r\n", "sites.csv, line 2: '0905x' holds a character"},
        {"Farm,output1-ring,1,0905000311\r\n" + QByteArray(120, 'S') +
             ",output1-ring,1,0905000312\r\n",
         "would hold 130 characters with the site's name; it takes 127"},
        {"A/B,output1-ring,1,0905000311\r\nA_B,output1-ring,1,0905000312\r\n",
         "two sites would be written to "},
        {",output1-ring,1,0905000311\r\n", "sites.csv, line 2: no site named"},
    };
    // The folder is not emptied between cases, so a file written by one would fail the later ones
    // as well.
    for (const auto& c : cases) {
        const Finished made = sites(c.rows);
        EXPECT_EQ(made.exitCode, 1) << c.error.toStdString();
        EXPECT_TRUE(made.err.contains(c.error)) << made.err.toStdString();
        EXPECT_TRUE(written().isEmpty()) << c.error.toStdString();
    }
    // Written by hand because sites() puts its own heading, with the site column, before the rows.
    writeFileBytes(sitesFile, "list,position,number\r\noutput1-ring,1,0905000311\r\n");
    EXPECT_TRUE(run({"sites", templateFile, sitesFile, "-o", out})
                    .err.contains("the first row names no 'site' column"));
}

// What a dialer holds after a transfer of `file`'s image, the clock record
// apart, by block address.
std::map<int, DialerSimProcess::Block> memoryOf(const QString& file) {
    ImageTable table;
    // A fixed time will do, since the record that depends on it is left out below.
    OpenedConfiguration(file.toStdString()).build(table, [] {
        return LocalTime{2024, 3, 3, 9, 5};
    });
    std::map<int, DialerSimProcess::Block> blocks;
    const std::vector<FrameBytes> frames = framesOf(table);
    // Records count from 1 and frames from 0, so record 1 is in frames[0]. The loop stops before
    // Last, the clock record.
    for (int n = ImageTable::First; n < ImageTable::Last; ++n) {
        DialerSimProcess::Block block{};
        const FrameBytes& frame = frames[static_cast<std::size_t>(n - 1)];
        std::copy(frame.begin() + SendFrame::PayloadOffset, frame.end(), block.begin());
        blocks[table.at(n).address()] = block;
    }
    return blocks;
}

// The clock in a dialer holds the time of its transfer and cannot match a fixed one. The image is
// built only to learn the address of that record. memory is a copy, so the dialer's own blocks
// stay as they are.
std::map<int, DialerSimProcess::Block> withoutClock(std::map<int, DialerSimProcess::Block> memory,
                                                    const QString& file) {
    ImageTable table;
    OpenedConfiguration(file.toStdString()).build(table, [] {
        return LocalTime{2024, 3, 3, 9, 5};
    });
    memory.erase(table.at(ImageTable::Last).address());
    return memory;
}

// Three sites on three dialers at once: each dialer holds its own site's
// configuration, the archive holds the three, and gives each back as the
// sites command writes it. A second run finds every site programmed.
TEST_F(Sites, SendProgramsEachDialerWithTheNextSiteNotProgrammed) {
    const QByteArray rows = "North,output1-ring,1,0905000001\r\nSouth,output1-ring,1,0905000002\r\n"
                            "West,output1-ring,1,0905000003\r\n";
    // Run first, as the files it writes to out are what the archive and the dialers are compared
    // with.
    ASSERT_EQ(sites(rows).exitCode, 0);
    startDialers(3);
    const Finished sent = run(send(templateFile, {"--sites", sitesFile}));
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_TRUE(
        sent.err.contains("Programmed 3 of 3 dialers: " + dialers[0]->ownPort() + " (North), "))
        << sent.err.toStdString();

    const std::vector<UnitRecord> units = Archive(localArchive()).units();
    ASSERT_EQ(units.size(), 3U);
    for (const UnitRecord& unit : units) {
        SCOPED_TRACE(unit.site.toStdString());
        const QString merged = out + "/" + unit.site + ".kst";
        EXPECT_EQ(unit.label, unit.site);
        EXPECT_EQ(unit.result, "programmed");
        const QString got = folder.filePath("got-" + unit.site + ".kst");
        ASSERT_EQ(run({"history", "get", unit.id, "-o", got}).exitCode, 0);
        EXPECT_EQ(readFileBytes(got.toStdString()), readFileBytes(merged.toStdString()));
        // Units may finish in any order, so the dialer is found by the unit's port and not by its
        // place in the list.
        const auto dialer = std::ranges::find(dialers, unit.port, &DialerSimProcess::ownPort);
        ASSERT_NE(dialer, dialers.end());
        EXPECT_EQ(withoutClock((*dialer)->memory(), merged), memoryOf(merged));
    }

    // The same dialers and sites again: with no site left over, send ends with 2.
    const Finished again = run(send(templateFile, {"--sites", sitesFile}));
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("Every site of " + sitesFile + " is programmed"))
        << again.err.toStdString();
    // One named site needs one dialer. South is already programmed, but naming it sends it again,
    // and the newest unit, at the front, is its new one.
    dialers.resize(1);
    const Finished named = run(send(templateFile, {"--sites", sitesFile, "--site", "South"}));
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(Archive(localArchive()).units().front().site, "South");
}

// A site that fails is offered again on r, and the next round goes on with
// the next site.
TEST_F(Sites, AFailedSiteIsOfferedAgainOnR) {
    ASSERT_EQ(
        sites("North,output1-ring,1,0905000001\r\nSouth,output1-ring,1,0905000002\r\n").exitCode,
        0);
    startDialers(1, {"--hang-up-after", "20"});
    ProgrammerSession batch(
        send(templateFile, {"--sites", sitesFile, "--repeat", "--answer-timeout", "5"}));
    batch.said("r to try this one again");
    // The old dialer has to go first: names come from the size of the list, so with it still there
    // the new one would be dialer2, and the running batch would go on sending to the port of
    // dialer1.
    dialers.clear();
    startDialers(1);
    // The next dialer on the same port: the new one has the link's name again.
    batch.type("r\n");
    // The counts follow the prompts shown so far: the second comes after North succeeds, the third
    // after South. The last Enter finds no site left, and the batch ends without a q.
    batch.said("Connect the next dialer", 2);
    batch.type("\n");
    batch.said("Connect the next dialer", 3);
    batch.type("\n");
    batch.said("is programmed");
    const Finished ended = batch.end();
    QStringList sitesTried;
    for (const UnitRecord& unit : Archive(localArchive()).units()) {
        // units() gives the newest first; prepend turns that into the order in which they were
        // tried.
        sitesTried.prepend(unit.site + " " + unit.result);
    }
    EXPECT_EQ(sitesTried, (QStringList{"North failed", "North programmed", "South programmed"}))
        << ended.err.toStdString();
}

} // namespace
