// A saved cleaning's file: what is written comes back the same, and a file that is damaged,
// unknown or from a newer program is refused with one message that names it and the fault.
#include "cleanings/cleaning_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "tests/support/qt_printers.h"
#include "tests/support/temp_home.h"

namespace tf::cleanings {
namespace {

Cleaning sample() {
    Cleaning c;
    c.folders = {{QStringLiteral("local:/mail/a.tidystore"), {"Personal Folders", "Inbox"}},
                 {QStringLiteral("maildir:/home/ann/Mail"), {"Mail", "Lists", "a/b"}}};
    c.setOption(Control::chkPermanentDelete, 1);
    c.setOption(Control::chkConfirmItems, 0);
    c.setOption(Control::chkSelectType, 1);
    c.setOption(Control::chkType43, 1);
    c.setOption(Control::chkType26, 0);
    c.setOption(Control::chkType40, 0);
    c.setOption(Control::chkType42, 0);
    c.setOption(Control::chkType48, 1);
    c.setOption(Control::chkType44, 0);
    c.subject = QStringLiteral("  Re: \"quoted\" ünïcode");
    c.cutoff = Cutoff{Cutoff::Kind::OlderThanDays, 90, {}};
    return c;
}

TEST(CleaningFileTest, WhatIsWrittenComesBackTheSame) {
    Cleaning fixed = sample();
    fixed.cutoff = Cutoff{Cutoff::Kind::FixedDate, 0, QDate(2024, 2, 29)};
    for (const Cleaning& c : {sample(), fixed, Cleaning{}}) {
        EXPECT_EQ(fromJson(toJson(c), QStringLiteral("x")), c);
    }
}

TEST(CleaningFileTest, TheFileIsReadableAndCarriesItsVersion) {
    const QJsonObject top = QJsonDocument::fromJson(toJson(sample())).object();
    EXPECT_EQ(top.value(QStringLiteral("version")).toInt(), kFormatVersion);
    EXPECT_EQ(top.value(QStringLiteral("format")).toString(), QStringLiteral("Tidyfold cleaning"));
    EXPECT_TRUE(top.value(QStringLiteral("options"))
                    .toObject()
                    .value(QStringLiteral("permanentDelete"))
                    .toBool());
    EXPECT_EQ(top.value(QStringLiteral("types")).toVariant().toStringList(),
              QStringList({"mail", "tasks"}));
    EXPECT_EQ(top.value(QStringLiteral("cutoff")).toObject().value("olderThanDays").toInt(), 90);
    // Indented, one key a line: a person can read and mend it.
    EXPECT_GT(toJson(sample()).count('\n'), 20);
}

TEST(CleaningFileTest, DamagedUnknownAndNewerFilesGiveOneClearMessage) {
    struct Case {
        const char* json;
        const char* why;
    };
    const Case cases[] = {
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, ", "it is damaged"},
        {"", "it is damaged"},
        {"[1, 2]", "it is not a saved cleaning."},
        {"{\"version\": 1}", "it is not a saved cleaning."},
        {"{\"format\": \"Tidyfold cleaning\"}", "its version is missing"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": \"1\"}", "its version is missing"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1.5}", "its version is missing"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 2}", "saved by a newer Tidyfold"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"turbo\": true}",
         "\"turbo\" is not part of a cleaning."},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"options\": {\"warp\": true}}",
         "\"warp\" is not an option Tidyfold knows."},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"options\": {\"type43\": true}}",
         "\"type43\" is not an option Tidyfold knows."},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"options\": {\"turbo\": 1}}",
         "the option \"turbo\" is neither true nor false."},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"types\": [\"faxes\"]}",
         "\"faxes\" is not an item type"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"folders\": [{\"store\": \"x\"}]}",
         "a folder lacks its store or its path."},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"folders\": [{\"store\": \"x\", "
         "\"path\": [\"A\", \"\"]}]}",
         "empty or unnamed step"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"cutoff\": {\"olderThanDays\": -3}}",
         "the cut-off age is not a number of days"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"cutoff\": {\"date\": "
         "\"2024-02-30\"}}",
         "the cut-off is neither an age nor a date"},
        {"{\"format\": \"Tidyfold cleaning\", \"version\": 1, \"subject\": 5}",
         "the subject is not a text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            fromJson(QByteArray(c.json), QStringLiteral("/x/monthly.json"));
            ADD_FAILURE() << "accepted";
        } catch (const CleaningError& error) {
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("The cleaning \"/x/monthly.json\" cannot be used: ")))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.why)))
                << error.message().toStdString();
        }
    }
}

TEST(CleaningFileTest, NamesLiveInTheConfigFolderAndPathsStayAsGiven) {
    const testing::TempHome home;
    EXPECT_EQ(cleaningsFolder(), home.path() + QStringLiteral("/.config/Tidyfold/cleanings"));
    EXPECT_EQ(cleaningFile(QStringLiteral("monthly")),
              cleaningsFolder() + QStringLiteral("/monthly.json"));
    EXPECT_EQ(cleaningFile(QStringLiteral("./monthly")), QStringLiteral("./monthly"));
    EXPECT_EQ(cleaningFile(QStringLiteral("other.json")), QStringLiteral("other.json"));
}

TEST(CleaningFileTest, SavedFilesLoadBackAndUnreadableOnesSaySo) {
    const testing::TempHome home;
    const QString file = cleaningFile(QStringLiteral("monthly"));
    save(sample(), file);  // makes the folder on the way
    EXPECT_EQ(load(file), sample());
    EXPECT_FALSE(QDir(cleaningsFolder()).entryList(QDir::Files).join(' ').contains("tmp"));
    try {
        load(cleaningFile(QStringLiteral("absent")));
        ADD_FAILURE() << "loaded a file that does not exist";
    } catch (const CleaningError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The cleaning \"")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("absent.json\" cannot be read")));
    }
}

TEST(CleaningFileTest, PasswordsInStoreLocationsAreNeverWritten) {
    Cleaning c;
    c.folders = {{QStringLiteral("imap://ann:s3cret@mail.example.org/"), {"INBOX"}}};
    const QByteArray json = toJson(c);
    EXPECT_FALSE(json.contains("s3cret"));
    EXPECT_TRUE(json.contains("imap://ann@mail.example.org/"));
    EXPECT_EQ(withoutCredentials(QStringLiteral("local:/a b/c.tidystore")),
              QStringLiteral("local:/a b/c.tidystore"));
}

TEST(CleaningFileTest, AnAgeMovesWithTheDayAndADateStays) {
    const Cutoff age{Cutoff::Kind::OlderThanDays, 90, {}};
    // Older than 90 days: the 91st day back is the last one taken.
    EXPECT_EQ(age.dateOn(QDate(2026, 11, 23)), QDate(2026, 8, 24));
    EXPECT_EQ(age.dateOn(QDate(2026, 11, 24)), QDate(2026, 8, 25));
    const Cutoff date{Cutoff::Kind::FixedDate, 0, QDate(2020, 1, 1)};
    EXPECT_EQ(date.dateOn(QDate(2026, 11, 23)), QDate(2020, 1, 1));
}

TEST(CleaningFileTest, AnyDamageToAGoodFileIsEitherReadOrRefusedNeverACrash) {
    const QByteArray good = toJson(sample());
    std::mt19937 random(19);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bad = good;
        const int cuts = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < cuts; ++c) {
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(bad.size()));
            switch (random() % 3) {
                case 0:
                    bad[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    bad.remove(at, 1 + static_cast<qsizetype>(random() % 8));
                    break;
                default:
                    bad.insert(at, "{[\",:0-}"[random() % 9]);
                    break;
            }
        }
        try {
            const Cleaning read = fromJson(bad, QStringLiteral("fuzzed.json"));
            // What is read is a cleaning this program can write again.
            EXPECT_EQ(fromJson(toJson(read), QStringLiteral("again.json")), read);
        } catch (const CleaningError& error) {
            ++refused;
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("The cleaning \"fuzzed.json\" cannot be used: ")));
        }
    }
    EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace tf::cleanings
