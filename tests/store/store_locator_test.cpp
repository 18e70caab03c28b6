#include "store/store_locator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/failure.h"
#include "outlook/constants.h"
#include "store/local/sample_content.h"
#include "store/maildir/maildir_writer.h"
#include "tests/support/failure_text.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_home.h"

namespace tf::testing {
namespace {

class StoreLocator : public ::testing::Test {
  protected:
    QString sample(const QString& name, int stores = 1) {
        const QString path = home.file(name);
        store::local::SampleOptions options;
        options.stores = stores;
        options.items = 60;
        store::local::writeSampleStoreFile(path, options);
        return path;
    }

    TempHome home;
};

TEST_F(StoreLocator, TheDefaultStoreLivesInTheUsersDataFolder) {
    EXPECT_EQ(
        store::defaultStorePath(),
        QDir(home.path()).filePath(QStringLiteral(".local/share/Tidyfold/default.tidystore")));
}

TEST_F(StoreLocator, NothingNamedMeansNothingToAttachTo) {
    store::StoreApplicationSource source({}, home.file(QStringLiteral("default.tidystore")));
    EXPECT_EQ(source.GetObject(), nullptr);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("default.tidystore"))));
}

TEST_F(StoreLocator, TheFirstRunMakesTheDefaultStoreAndLaterRunsKeepIt) {
    const QString path = home.file(QStringLiteral("data/Tidyfold/default.tidystore"));
    long inboxBefore = 0;
    {
        store::StoreApplicationSource source({}, path);
        auto ns = source.CreateObject()->GetNamespace(QStringLiteral("MAPI"));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".partial")));
        auto inbox = ns->GetDefaultFolder(outlook::olFolderInbox)->Items();
        inboxBefore = inbox->Count();
        ASSERT_GT(inboxBefore, 0);
        inbox->Item(1)->Delete();
    }
    store::StoreApplicationSource again({}, path);
    auto ns = again.CreateObject()->GetNamespace(QStringLiteral("MAPI"));
    // The store was opened as it was left, not made anew.
    EXPECT_EQ(ns->GetDefaultFolder(outlook::olFolderInbox)->Items()->Count(), inboxBefore - 1);
}

TEST_F(StoreLocator, ADefaultStoreThatCannotBeMadeSaysWhere) {
    QFile blocker(home.file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store::StoreApplicationSource source({},
                                         home.file(QStringLiteral("blocker/default.tidystore")));
    const QString message = failureOf([&] { source.CreateObject(); });
    EXPECT_TRUE(message.contains(home.file(QStringLiteral("blocker")))) << message.toStdString();
}

TEST_F(StoreLocator, NamedStoresOpenSideBySide) {
    const QString one = sample(QStringLiteral("one.tidystore"));
    const QString two = sample(QStringLiteral("two.tidystore"), 2);
    store::StoreApplicationSource source({one, QStringLiteral("local:") + two},
                                         home.file(QStringLiteral("default.tidystore")));
    auto ns = source.GetObject()->GetNamespace(QStringLiteral("MAPI"));
    EXPECT_EQ(ns->Folders()->Count(), 3);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("default.tidystore"))));
}

TEST_F(StoreLocator, AHomeRelativeNameIsExpanded) {
    sample(QStringLiteral("mine.tidystore"));
    EXPECT_EQ(store::openStores(QStringLiteral("~/mine.tidystore")).size(), 1u);
    EXPECT_EQ(store::openStores(QStringLiteral("local:~/mine.tidystore")).size(), 1u);
}

TEST_F(StoreLocator, ANamedStoreThatFailsIsNamedWithTheReason) {
    const QString missing = home.file(QStringLiteral("nowhere.tidystore"));
    store::StoreApplicationSource source({missing}, home.file(QStringLiteral("default.tidystore")));
    const QString message = failureOf([&] { source.GetObject(); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("The store \"%1\" could not be opened.\r\n\r\n").arg(missing)))
        << message.toStdString();
    EXPECT_GT(message.size(),
              QStringLiteral("The store \"%1\" could not be opened.\r\n\r\n").arg(missing).size());
}

TEST_F(StoreLocator, AServerLocationWithAPasswordIsNeverRepeated) {
    for (const char* location :
         {"imaps://ann:Hunter2@mail.example.org", "imaps://ann:Hun/ter2@mail.example.org#Work",
          "imaps://ann@mail.example.org?password=Hunter2"}) {
        store::StoreApplicationSource source({QLatin1String(location)},
                                             home.file(QStringLiteral("default.tidystore")));
        const QString message = failureOf([&] { source.GetObject(); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("The store \"imaps://ann"))) << location;
        EXPECT_FALSE(message.contains(QStringLiteral("Hunter2"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Hun/"))) << message.toStdString();
    }
}

TEST_F(StoreLocator, StartingASessionOpensTheNamedStoresNeverTheDefault) {
    const QString defaultStore = home.file(QStringLiteral("default.tidystore"));
    const QString missing = home.file(QStringLiteral("nowhere.tidystore"));
    store::StoreApplicationSource failing({missing}, defaultStore);
    EXPECT_TRUE(failureOf([&] { failing.CreateObject(); }).contains(missing));
    EXPECT_FALSE(QFile::exists(defaultStore));

    sample(QStringLiteral("mine.tidystore"));
    store::StoreApplicationSource named({home.file(QStringLiteral("mine.tidystore"))},
                                        defaultStore);
    const outlook::ApplicationPtr app = named.CreateObject();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->GetNamespace(QStringLiteral("MAPI"))->Folders()->Count(), 1);
    EXPECT_FALSE(QFile::exists(defaultStore));
}

TEST_F(StoreLocator, AMaildirIsNamedAfterItsFolderOrTheNameInTheUrl) {
    store::maildir::MaildirWriter writer(home.file(QStringLiteral("Mail")));
    writer.addFolder(QStringLiteral(".Archive"));
    auto plain = store::openStores(QStringLiteral("maildir:~/Mail"));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->TopFolder()->Name(), QStringLiteral("Mail"));
    EXPECT_EQ(plain[0]->location(),
              QStringLiteral("maildir:") + QDir(home.file(QStringLiteral("Mail"))).canonicalPath());
    auto named = store::openStores(QStringLiteral("maildir:~/Mail#Work"));
    EXPECT_EQ(named.at(0)->TopFolder()->Name(), QStringLiteral("Work"));
    EXPECT_EQ(named.at(0)->StoreID(), plain[0]->StoreID());

    EXPECT_TRUE(failureOf([] {
                    store::openStores(QStringLiteral("maildir:~/NoMail"));
                }).contains(QStringLiteral("does not exist")));
    QDir(home.path()).mkpath(QStringLiteral("Plain/sub"));
    EXPECT_TRUE(failureOf([] {
                    store::openStores(QStringLiteral("maildir:~/Plain"));
                }).contains(QStringLiteral("is not a Maildir folder")));
    EXPECT_FALSE(failureOf([] { store::openStores(QStringLiteral("maildir:")); }).isEmpty());
}

TEST_F(StoreLocator, UnknownKindsOfStoreAreRefusedPlainly) {
    EXPECT_TRUE(failureOf([] {
                    store::openStores(QStringLiteral("pop://mail.example.org"));
                }).contains(QStringLiteral("\"pop:\" is not a kind of store")));
    EXPECT_FALSE(failureOf([] { store::openStores(QStringLiteral("local:")); }).isEmpty());
}

TEST_F(StoreLocator, ALocationIsWrittenOneWayForEveryWayToNameIt) {
    const QString file = sample(QStringLiteral("mine.tidystore"));
    ASSERT_TRUE(QFile::link(file, home.file(QStringLiteral("link.tidystore"))));
    QDir(home.path()).mkpath(QStringLiteral("sub"));
    const QString canonical = QStringLiteral("local:") + QFileInfo(file).canonicalFilePath();
    for (const QString& spelling :
         {file, QStringLiteral("local:") + file, QStringLiteral("~/mine.tidystore"),
          QStringLiteral("local:~/sub/../mine.tidystore"),
          QStringLiteral("local:") + home.file(QStringLiteral("link.tidystore"))}) {
        EXPECT_EQ(store::canonicalLocation(spelling), canonical) << spelling.toStdString();
    }
    // The store reports the same location, so that an open store is recognised by it.
    EXPECT_EQ(store::openStores(QStringLiteral("local:~/link.tidystore")).at(0)->location(),
              canonical);

    store::maildir::MaildirWriter writer(home.file(QStringLiteral("Mail")));
    const QString mail = QDir(home.file(QStringLiteral("Mail"))).canonicalPath();
    EXPECT_EQ(store::canonicalLocation(QStringLiteral("maildir:~/sub/../Mail#Work")),
              QStringLiteral("maildir:%1#Work").arg(mail));
    EXPECT_EQ(store::canonicalLocation(QStringLiteral("maildir:~/Mail")),
              QStringLiteral("maildir:") + mail);
    // A path that does not exist yet is made absolute; another kind is left as written.
    EXPECT_EQ(store::canonicalLocation(QStringLiteral("local:~/new.tidystore")),
              QStringLiteral("local:") + home.file(QStringLiteral("new.tidystore")));
    EXPECT_EQ(store::canonicalLocation(QStringLiteral("imap://mail.example.org")),
              QStringLiteral("imap://mail.example.org"));
}

}  // namespace
}  // namespace tf::testing
