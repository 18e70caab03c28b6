// tidyfold-clean as a user meets it: the real program, run as a child process on real store
// files and Maildir trees, its exit codes, its output and its report. What it removed is counted
// in the files themselves.
#include "cli/clean_command.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include "cleanings/cleaning_in_window.h"
#include "outlook/session.h"
#include "store/local/local_store.h"
#include "store/maildir/maildir_writer.h"
#include "store/store_locator.h"
#include "tests/support/faulty_store.h"
#include "tests/support/local_copy.h"
#include "tests/support/memory_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/temp_home.h"
#include "tests/support/window_fakes.h"

namespace tf::cli {
namespace {

using testing::MemoryItemSpec;
using testing::MemoryStore;

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

Ran runClean(const QStringList& args) {
    QProcess child;
    child.start(QStringLiteral(TF_CLEAN_EXE), args);
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "tidyfold-clean did not finish";
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

QJsonObject readReport(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every file below root, by its relative name, with the checksum of its contents.
std::map<QString, QByteArray> checksums(const QString& root) {
    std::map<QString, QByteArray> sums;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // SQLite's shared-memory index is rebuilt by every reader; it holds no mail.
        if (path.endsWith(QLatin1String("-shm"))) {
            continue;
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        sums[path.mid(root.size())] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return sums;
}

MemoryItemSpec mail(const QDate& date, const QString& subject, bool unread = false) {
    MemoryItemSpec spec;
    spec.received = toOleDate(date);
    spec.subject = subject;
    spec.unread = unread;
    return spec;
}

// A store whose Inbox and Lists hold items a filter separates: old and new, "Re:" and others,
// read and unread; and a folder the cleanings leave alone.
std::shared_ptr<MemoryStore> mixedStore(int perFolder = 60) {
    auto s =
        MemoryStore::withDefaultFolders(QStringLiteral("Personal Folders"), QStringLiteral("S"));
    const auto inbox = s->folder(QStringLiteral("Inbox"));
    const auto lists = s->addFolder(s->top(), QStringLiteral("Lists"));
    const auto keep = s->addFolder(s->top(), QStringLiteral("Keep"));
    for (int i = 0; i < perFolder; ++i) {
        const QDate date = QDate(2018, 1, 1).addDays(i * 37);
        const QString subject =
            i % 3 == 0 ? QStringLiteral("Re: topic %1").arg(i) : QStringLiteral("Topic %1").arg(i);
        s->addItem(inbox, mail(date, subject, i % 5 == 0));
        s->addItem(lists, mail(date, subject, i % 7 == 0));
        s->addItem(keep, mail(date, subject));
    }
    s->addItems(s->folder(QStringLiteral("Deleted Items")), 3);
    return s;
}

class CleanCommandTest : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QString localStore(const QString& name, const std::shared_ptr<MemoryStore>& layout) {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        testing::writeLocalStoreFile({layout}, path);
        return path;
    }

    testing::TempHome home;
    QTemporaryDir dir;
};

// The window's logic over real stores, as a test drives it: every question answered Yes.
class Window {
  public:
    explicit Window(const QString& location)
        : messages(log),
          shell(log),
          source({location}, QString()),
          logic(prompter, yield, messages, shell, source) {
        EXPECT_TRUE(logic.Form_Load());
        EXPECT_TRUE(logic.flags.AllFoldersCached);
    }
    int node(const QStringList& path) const {
        for (const cleanings::OpenFolder& f : cleanings::openFolders(logic)) {
            if (f.ref.path == path) {
                return f.node;
            }
        }
        ADD_FAILURE() << "no folder " << path.join('/').toStdString();
        return 0;
    }
    void tick(const QStringList& path) {
        logic.marking.trvFolder_NodeCheck(node(path), true);
        logic.marking.trvFolders_MouseUp();
    }

    testing::ScriptedPrompter prompter;
    testing::ScriptedYield yield;
    testing::WindowLog log;
    testing::RecordingMessageWindow messages;
    testing::RecordingShell shell;
    store::StoreApplicationSource source;
    RemoveItemsLogic logic;
};

// Sets up the window the way a user would for a monthly cleaning, saves it as the cleaning
// "monthly", and presses Clean.
void saveAndCleanInWindow(Window& w, const QStringList& first, const QStringList& second) {
    w.tick(first);
    w.tick(second);
    w.logic.controls.setCaption(Control::txtSelectSubject, QStringLiteral("re"));
    w.logic.controls.setValue(Control::chkSelectSubject, 1);
    w.logic.controls.update(Control::dtpCutoffDate,
                            [](ControlState& c) { c.date = toOleDate(QDate(2022, 6, 30)); });
    w.logic.controls.setValue(Control::chkSelectDate, 1);
    w.logic.options.dtpCutoffDate_Validate();
    w.logic.controls.setValue(Control::chkSelectUnread, 1);
    const cleanings::Cleaning saved = cleanings::capture(w.logic, false, QDate::currentDate());
    cleanings::save(saved, cleanings::cleaningFile(QStringLiteral("monthly")));
    w.prompter.forget();
    w.logic.cleaning.cmdRun_Click();
    ASSERT_FALSE(w.prompter.texts().isEmpty());
    EXPECT_TRUE(w.prompter.texts().front().endsWith(QLatin1String("identified for cleaning.")));
}

TEST_F(CleanCommandTest, ACleaningSavedInTheWindowTakesWhatTheWindowTakes) {
    const QString windowCopy = localStore(QStringLiteral("window.tidystore"), mixedStore());
    const QString commandCopy = file(QStringLiteral("command.tidystore"));
    ASSERT_TRUE(QFile::copy(windowCopy, commandCopy));
    const std::map<QString, int> before = testing::folderCounts(windowCopy);
    {
        Window w(windowCopy);
        saveAndCleanInWindow(w, {"Personal Folders", "Inbox"}, {"Personal Folders", "Lists"});
    }
    const Ran ran = runClean({"monthly", "--store", commandCopy, "--apply", "--yes"});
    ASSERT_EQ(ran.code, kDone) << ran.err.toStdString();

    const std::map<QString, int> afterWindow = testing::folderCounts(windowCopy);
    EXPECT_NE(afterWindow, before);  // the cleaning took something
    EXPECT_EQ(testing::folderCounts(commandCopy), afterWindow);
    for (const char* folder : {"Inbox", "Lists", "Keep", "Deleted Items"}) {
        const QString path = QStringLiteral("Personal Folders/") + QLatin1String(folder);
        EXPECT_EQ(testing::subjectsIn(commandCopy, path), testing::subjectsIn(windowCopy, path))
            << folder;
    }
}

// Maildir: Message-IDs per folder directory, read from the message files.
std::map<QString, QSet<QString>> messagesOnDisk(const QString& root) {
    std::map<QString, QSet<QString>> folders;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString box = relative.section(QLatin1Char('/'), 0, 0);
        const QString sub = relative.section(QLatin1Char('/'), -2, -2);
        if (sub != QLatin1String("cur") && sub != QLatin1String("new")) {
            continue;
        }
        QFile message(path);
        EXPECT_TRUE(message.open(QIODevice::ReadOnly));
        for (const QByteArray& line : message.read(4096).split('\n')) {
            if (line.startsWith("Message-ID: ")) {
                folders[box == sub ? QStringLiteral("(inbox)") : box]
                    << QString::fromLatin1(line.mid(12).trimmed());
            }
        }
    }
    return folders;
}

void writeMaildir(const QString& root) {
    store::maildir::MaildirWriter writer(root);
    writer.addFolder(QStringLiteral(".Lists"));
    writer.addFolder(QStringLiteral(".Keep"));
    for (int i = 0; i < 90; ++i) {
        store::maildir::MailToWrite m;
        m.subject =
            i % 3 == 0 ? QStringLiteral("Re: topic %1").arg(i) : QStringLiteral("Topic %1").arg(i);
        m.messageId = QStringLiteral("m%1@example.org").arg(i);
        m.date = QDateTime(QDate(2018, 1, 1).addDays(i * 37), QTime(12, 0), Qt::UTC);
        const QString folder =
            i % 3 == 1 ? QStringLiteral(".Lists") : (i % 3 == 2 ? QStringLiteral(".Keep") : "");
        writer.deliver(folder, store::maildir::composeMail(m), 1600000000 + i,
                       i % 4 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("S")));
    }
}

TEST_F(CleanCommandTest, OnMaildirTooTheCommandTakesWhatTheWindowTakes) {
    const QString windowRoot = file(QStringLiteral("window/Mail"));
    const QString commandRoot = file(QStringLiteral("command/Mail"));
    writeMaildir(windowRoot);
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("command"))));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {"-a", windowRoot, commandRoot}), 0);
    const auto before = messagesOnDisk(windowRoot);
    {
        Window w(QStringLiteral("maildir:") + windowRoot);
        saveAndCleanInWindow(w, {"Mail", "Inbox"}, {"Mail", "Lists"});
    }
    const Ran ran = runClean(
        {"monthly", "--store", QStringLiteral("maildir:") + commandRoot, "--apply", "--yes"});
    ASSERT_EQ(ran.code, kDone) << ran.err.toStdString() << ran.out.toStdString();
    const auto afterWindow = messagesOnDisk(windowRoot);
    EXPECT_NE(afterWindow, before);
    EXPECT_EQ(messagesOnDisk(commandRoot), afterWindow);
}

TEST_F(CleanCommandTest, ADryRunChangesNothingAndCountsWhatApplyThenTakes) {
    const QString store = localStore(QStringLiteral("dry/s.tidystore"), mixedStore());
    const QString maildir = file(QStringLiteral("mail/Mail"));
    writeMaildir(maildir);
    const auto storeBefore = checksums(file(QStringLiteral("dry")));
    const auto mailBefore = checksums(maildir);
    const QStringList filters = {"--subject", "re", "--older-than", "2022-06-30", "--unread"};

    const Ran dry =
        runClean(QStringList{"--store", store, "--store", "maildir:" + maildir, "--folder",
                             "Personal Folders/Inbox", "--folder", "Personal Folders/Lists",
                             "--folder", "Mail/Lists", "--report", file("dry.json")} +
                 filters);
    ASSERT_EQ(dry.code, kDone) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.startsWith(QStringLiteral("Dry run: nothing is changed.")));
    EXPECT_EQ(checksums(file(QStringLiteral("dry"))), storeBefore);
    EXPECT_EQ(checksums(maildir), mailBefore);

    const QJsonObject dryReport = readReport(file("dry.json"));
    EXPECT_FALSE(dryReport.value("applied").toBool());
    long wouldTake = 0;
    std::map<QString, long> selected;
    for (const QJsonValue& f : dryReport.value("folders").toArray()) {
        selected[f.toObject().value("path").toString()] = f.toObject().value("selected").toInt();
        wouldTake += f.toObject().value("selected").toInt();
    }
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_GT(wouldTake, 0);
    EXPECT_TRUE(dry.out.contains(
        QStringLiteral("  %1 items in 3 folders identified for cleaning.").arg(wouldTake)))
        << dry.out.toStdString();

    const Ran applied =
        runClean(QStringList{"--store", store, "--store", "maildir:" + maildir, "--folder",
                             "Personal Folders/Inbox", "--folder", "Personal Folders/Lists",
                             "--folder", "Mail/Lists", "--report", file("apply.json"), "--apply"} +
                 filters);
    ASSERT_EQ(applied.code, kDone) << applied.err.toStdString();
    EXPECT_TRUE(applied.err.isEmpty()) << "no progress line when the output is not a terminal";
    const QJsonObject report = readReport(file("apply.json"));
    EXPECT_TRUE(report.value("complete").toBool());
    EXPECT_FALSE(report.value("interrupted").toBool());
    long taken = 0;
    for (const QJsonValue& f : report.value("folders").toArray()) {
        const QJsonObject o = f.toObject();
        EXPECT_EQ(o.value("taken").toInt(), selected[o.value("path").toString()])
            << o.value("path").toString().toStdString();
        EXPECT_EQ(o.value("kept").toInt(), o.value("items").toInt() - o.value("taken").toInt());
        taken += o.value("taken").toInt();
    }
    EXPECT_EQ(taken, wouldTake);
    // Counted in the file: the two folders lost exactly what the dry run announced.
    const auto counts = testing::folderCounts(store);
    EXPECT_EQ(counts.at("Personal Folders/Inbox"), 60 - selected["Personal Folders/Inbox"]);
    EXPECT_EQ(counts.at("Personal Folders/Lists"), 60 - selected["Personal Folders/Lists"]);
    EXPECT_EQ(counts.at("Personal Folders/Keep"), 60);
    EXPECT_TRUE(applied.out.contains(QStringLiteral(" %1 items were moved to the \"Deleted Items\" "
                                                    "folder.")
                                         .arg(taken)))
        << applied.out.toStdString();
}

TEST_F(CleanCommandTest, UsageMistakesAndBadCleaningsExitWithTwoAndChangeNothing) {
    const QString store = localStore(QStringLiteral("u/s.tidystore"), mixedStore(10));
    const auto before = checksums(file(QStringLiteral("u")));
    QFile damaged(cleanings::cleaningFile(QStringLiteral("damaged")));
    QDir().mkpath(cleanings::cleaningsFolder());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"folders\": [");
    damaged.close();

    const Ran unknown = runClean({"--folder", "Personal Folders/Inbox", "--frobnicate"});
    EXPECT_EQ(unknown.code, kUsage);
    EXPECT_TRUE(unknown.err.startsWith("tidyfold-clean: Unknown option 'frobnicate'."));

    const Ran bad = runClean({"damaged", "--store", store, "--apply", "--yes"});
    EXPECT_EQ(bad.code, kUsage);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("damaged.json\" cannot be used: it is damaged")))
        << bad.err.toStdString();

    const Ran gone = runClean({"--store", store, "--folder", "Personal Folders/Inbox", "--folder",
                               "Personal Folders/Gone", "--apply", "--permanent", "--yes"});
    EXPECT_EQ(gone.code, kUsage);
    EXPECT_EQ(gone.err, QStringLiteral("tidyfold-clean: the folder \"Personal Folders/Gone\" is "
                                       "not in the stores that are open; nothing was changed.\n"));

    // A saved cleaning whose folder has since been deleted or renamed.
    cleanings::Cleaning stale;
    stale.folders = {{QStringLiteral("local:") + store, {"Personal Folders", "Inbox"}},
                     {QStringLiteral("local:") + store, {"Personal Folders", "Old Lists"}}};
    stale.setOption(Control::chkPermanentDelete, 1);
    cleanings::save(stale, cleanings::cleaningFile(QStringLiteral("stale")));
    const Ran staleRun = runClean({"stale", "--apply", "--yes"});
    EXPECT_EQ(staleRun.code, kUsage) << staleRun.err.toStdString();
    EXPECT_TRUE(staleRun.err.contains(QStringLiteral("\"Personal Folders/Old Lists\" is not in")));

    const Ran clash = runClean({"--store", store, "--folder", "Personal Folders/Lists",
                                "--delete-folders", "--older-than", "30"});
    EXPECT_EQ(clash.code, kUsage);
    EXPECT_TRUE(clash.err.contains("selectDate")) << clash.err.toStdString();
    EXPECT_EQ(checksums(file(QStringLiteral("u"))), before);
}

TEST_F(CleanCommandTest, AStoreThatCannotBeOpenedExitsWithThree) {
    const Ran missing = runClean({"--store", file("absent.tidystore"), "--folder", "P/Inbox"});
    EXPECT_EQ(missing.code, kStoreNotOpened);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("absent.tidystore")));
    // A location with a password in it is named without the password.
    const Ran secret = runClean({"--store", "imap://ann:s3cret@mail.example.org/", "--folder",
                                 "P/Inbox", "--report", file("secret.json")});
    EXPECT_EQ(secret.code, kStoreNotOpened);
    EXPECT_FALSE(secret.err.contains(QStringLiteral("s3cret"))) << secret.err.toStdString();
    QFile report(file("secret.json"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_FALSE(report.readAll().contains("s3cret"));
    // No default store yet: the command does not make one.
    const Ran noDefault = runClean({"--folder", "Personal Folders/Inbox"});
    EXPECT_EQ(noDefault.code, kStoreNotOpened);
    EXPECT_TRUE(noDefault.err.contains(QStringLiteral("does not exist yet")));
    EXPECT_FALSE(QFileInfo::exists(store::defaultStorePath()));
}

TEST_F(CleanCommandTest, SafetyChecksRefuseWithTheWindowsWordsAndExitFour) {
    auto layout = mixedStore(10);
    const QString store = localStore(QStringLiteral("r/s.tidystore"), layout);
    const auto before = checksums(file(QStringLiteral("r")));

    const Ran rule =
        runClean({"--store", store, "--folder", "Personal Folders/Deleted Items", "--apply"});
    EXPECT_EQ(rule.code, kRefused);
    EXPECT_EQ(rule.err, QStringLiteral("tidyfold-clean: refused: Cannot marked \"Deleted Items\" "
                                       "folder if Permanent Delete box is unchecked.\n"));

    // A sub-folder the rules leave out is told in the window's words; the rest is still cleaned.
    const Ran branch =
        runClean({"--store", store, "--folder", "Personal Folders", "--sub-folders"});
    EXPECT_EQ(branch.code, kDone) << branch.err.toStdString();
    EXPECT_TRUE(
        branch.out.contains(QStringLiteral("The window would say:\n  Cannot marked \"Deleted "
                                           "Items\" folder if Permanent Delete box is "
                                           "unchecked.\n")))
        << branch.out.toStdString();
    EXPECT_FALSE(branch.out.contains(QStringLiteral("Personal Folders/Deleted Items")));

    const Ran asks = runClean(
        {"--store", store, "--folder", "Personal Folders/Inbox", "--permanent", "--apply"});
    EXPECT_EQ(asks.code, kRefused);
    EXPECT_TRUE(asks.err.contains(QStringLiteral("Permanent Delete (--permanent)")));
    EXPECT_TRUE(asks.err.contains(QStringLiteral("Add --yes")));

    const Ran dry =
        runClean({"--store", store, "--folder", "Personal Folders/Inbox", "--permanent",
                  "--older-than", QDate::currentDate().addDays(1).toString(Qt::ISODate)});
    EXPECT_EQ(dry.code, kDone);
    EXPECT_TRUE(
        dry.out.contains(QStringLiteral("  Permanently delete items in selected folders?")));
    EXPECT_TRUE(dry.out.contains(QStringLiteral("  Selecting the date ")));
    EXPECT_TRUE(dry.out.contains(QStringLiteral(
        "--apply would ask about: Permanent Delete (--permanent), a cut-off of today or later "
        "(--older-than) (add --yes to answer Yes).")));
    EXPECT_EQ(checksums(file(QStringLiteral("r"))), before);

    // The capacity check: "Deleted Items" holds 16,380 items, and four more would overfill it.
    auto full =
        MemoryStore::withDefaultFolders(QStringLiteral("Personal Folders"), QStringLiteral("F"));
    full->addItems(full->folder(QStringLiteral("Deleted Items")), 16380);
    full->addItems(full->folder(QStringLiteral("Inbox")), 4);
    const QString fullStore = localStore(QStringLiteral("full.tidystore"), full);
    const Ran capacity = runClean({"--store", fullStore, "--folder", "Personal Folders/Inbox",
                                   "--apply", "--yes", "--report", file("cap.json")});
    EXPECT_EQ(capacity.code, kRefused);
    EXPECT_TRUE(capacity.err.startsWith(
        QStringLiteral("tidyfold-clean: refused: Deleted Items Folder Overflow: \n")))
        << capacity.err.toStdString();
    EXPECT_TRUE(capacity.err.contains(QStringLiteral("     Combined:\t\t 16384")));
    EXPECT_EQ(testing::folderCounts(fullStore).at("Personal Folders/Inbox"), 4);
    EXPECT_EQ(readReport(file("cap.json")).value("result").toString(), QStringLiteral("refused"));
    // With --yes the same questions are answered, and named in the report.
    const Ran yes = runClean({"--store", store, "--folder", "Personal Folders/Inbox", "--permanent",
                              "--apply", "--yes", "--report", file("yes.json")});
    EXPECT_EQ(yes.code, kDone) << yes.err.toStdString();
    const QJsonArray answered = readReport(file("yes.json")).value("answeredYes").toArray();
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0].toObject().value("question").toString(),
              QStringLiteral("Permanently delete items in selected folders?"));
}

TEST_F(CleanCommandTest, ItemsThatCannotBeDeletedExitWithOneAndAreReported) {
    const QString path = localStore(QStringLiteral("f.tidystore"), mixedStore(10));
    auto faults = std::make_shared<testing::Faults>();
    faults->failDeleteAt = 2;
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    CleanCommand command(o, e);
    command.progressOnTerminal = true;
    command.openStores = [&](const QStringList&) {
        auto source = std::make_unique<testing::FakeApplicationSource>();
        std::vector<outlook::StorePtr> stores;
        for (const outlook::StorePtr& s : store::local::openLocalStores(path)) {
            stores.push_back(testing::faultyStore(s, faults));
        }
        source->created = std::make_shared<outlook::SessionApplication>(stores);
        return source;
    };
    const ParseOutcome parsed =
        parseArguments({"tidyfold-clean", "--store", path, "--folder", "Personal Folders/Inbox",
                        "--apply", "--report", file("fail.json")});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(command.run(*parsed.options), kNotAllDeleted) << err.toStdString();
    const QJsonObject report = readReport(file("fail.json"));
    EXPECT_TRUE(report.value("complete").toBool());
    const QJsonArray failed = report.value("failedItems").toArray();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].toObject().value("folder").toString(), "Personal Folders/Inbox");
    EXPECT_FALSE(failed[0].toObject().value("reason").toString().isEmpty());
    const QJsonObject inbox = report.value("folders").toArray()[0].toObject();
    EXPECT_EQ(inbox.value("failed").toInt(), 1);
    // Eight of the ten are read (the unread ones stay without --unread); the second one fails.
    EXPECT_EQ(inbox.value("selected").toInt(), 8);
    EXPECT_EQ(inbox.value("taken").toInt(), 7);
    EXPECT_EQ(inbox.value("kept").toInt(), 3);
    EXPECT_EQ(testing::folderCounts(path).at("Personal Folders/Inbox"), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("Not all items could be deleted")));
    // On a terminal: one line, rewritten in place, with the count and the rate.
    EXPECT_TRUE(err.contains(QStringLiteral("\r\033[KInbox: 0 of 8 taken, 0 a second")))
        << err.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("a second")));
}

// Every item of the store exactly once, wherever it lies now.
QHash<QString, int> entryIds(const outlook::FolderPtr& folder, QHash<QString, int> ids = {}) {
    const outlook::ItemsPtr items = folder->Items();
    for (long i = 1; i <= items->Count(); ++i) {
        ids[items->Item(i)->EntryID()] += 1;
    }
    const outlook::FoldersPtr folders = folder->Folders();
    for (long i = 1; i <= folders->Count(); ++i) {
        ids = entryIds(folders->Item(i), ids);
    }
    return ids;
}

TEST_F(CleanCommandTest, SigtermMidRunFinishesTheItemLeavesTheStoreWholeAndSaysInterrupted) {
    // Below what "Deleted Items" may take, so that the capacity check lets the run start.
    constexpr int kItems = 15000;
    auto layout =
        MemoryStore::withDefaultFolders(QStringLiteral("Personal Folders"), QStringLiteral("L"));
    layout->addItems(layout->folder(QStringLiteral("Inbox")), kItems);
    const QString path = localStore(QStringLiteral("big.tidystore"), layout);
    const QHash<QString, int> before =
        entryIds(store::local::openLocalStores(path).at(0)->TopFolder());
    ASSERT_EQ(before.size(), kItems);

    QProcess child;
    child.start(QStringLiteral(TF_CLEAN_EXE),
                {"--store", path, "--folder", "Personal Folders/Inbox", "--apply", "--report",
                 file("big.json")});
    ASSERT_TRUE(child.waitForStarted());
    // The count message is printed as the run starts; the run then works item by item.
    QByteArray seen;
    while (!seen.contains("identified for cleaning.") && child.waitForReadyRead(120000)) {
        seen += child.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("identified for cleaning."))
        << seen.toStdString() << child.readAllStandardError().toStdString();
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), kInterrupted) << child.readAllStandardError().toStdString();

    const QJsonObject report = readReport(file("big.json"));
    EXPECT_TRUE(report.value("interrupted").toBool());
    EXPECT_FALSE(report.value("complete").toBool());
    EXPECT_EQ(report.value("result").toString(), QStringLiteral("interrupted"));

    const auto counts = testing::folderCounts(path);
    const int inbox = counts.at("Personal Folders/Inbox");
    const int deleted = counts.at("Personal Folders/Deleted Items");
    EXPECT_GT(inbox, 0) << "the run ended before the signal came";
    EXPECT_GT(deleted, 0);
    EXPECT_EQ(inbox + deleted, kItems);
    EXPECT_EQ(report.value("folders").toArray()[0].toObject().value("taken").toInt(), deleted);
    const QHash<QString, int> after =
        entryIds(store::local::openLocalStores(path).at(0)->TopFolder());
    EXPECT_EQ(after.size(), kItems);
    for (auto it = after.begin(); it != after.end(); ++it) {
        ASSERT_EQ(it.value(), 1) << it.key().toStdString();
        ASSERT_TRUE(before.contains(it.key()));
    }
}

}  // namespace
}  // namespace tf::cli
