#include "store/imap/imap_location.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "common/failure.h"
#include "tests/support/qt_printers.h"

namespace tf::store::imap {
namespace {

// Each test reads its own settings folder, never the user's.
class ImapLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }

    // Writes the accounts file as a person would, by hand.
    void writeSettings(const QByteArray& ini) {
        QFile file(accountSettingsFile());
        ASSERT_TRUE(file.fileName().startsWith(dir.path())) << file.fileName().toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }

    // The message parseImapLocation refuses the location with; fails the test when it accepts it.
    static QString refusal(const QString& location) {
        try {
            parseImapLocation(location);
        } catch (const Failure& failure) {
            return failure.description();
        }
        ADD_FAILURE() << "accepted: " << location.toStdString();
        return {};
    }

    QTemporaryDir dir;
};

TEST_F(ImapLocationTest, SchemesGiveTlsModeAndDefaultPort) {
    const ImapAccount implicit = parseImapLocation(QStringLiteral("imaps://ann@mail.example.org"));
    EXPECT_EQ(implicit.user, QStringLiteral("ann"));
    EXPECT_EQ(implicit.host, QStringLiteral("mail.example.org"));
    EXPECT_EQ(implicit.port, 993);
    EXPECT_EQ(implicit.tls, TlsMode::Implicit);
    EXPECT_EQ(implicit.displayName, QStringLiteral("ann@mail.example.org"));
    EXPECT_EQ(implicit.signIn(), SignInKind::Password);
    EXPECT_EQ(implicit.location(), QStringLiteral("imaps://ann@mail.example.org"));

    const ImapAccount starttls = parseImapLocation(QStringLiteral("IMAP://bob@Mail.Example.ORG/"));
    EXPECT_EQ(starttls.port, 143);
    EXPECT_EQ(starttls.tls, TlsMode::StartTls);
    EXPECT_EQ(starttls.host, QStringLiteral("mail.example.org"));
    EXPECT_EQ(starttls.location(), QStringLiteral("imap://bob@mail.example.org"));
}

TEST_F(ImapLocationTest, PortsAreReadAndOnlyNonDefaultOnesAreWritten) {
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:10993")).port, 10993);
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:10993")).location(),
              QStringLiteral("imaps://ann@h.example:10993"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:993")).location(),
              QStringLiteral("imaps://ann@h.example"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imap://ann@h.example:993")).location(),
              QStringLiteral("imap://ann@h.example:993"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:1")).port, 1);
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:65535")).port, 65535);
}

TEST_F(ImapLocationTest, BadPortsAreRefusedClearly) {
    for (const char* port :
         {"0", "65536", "99999", "-1", "x", "", "1e3", " 993", "0993x", "100000000000000000000"}) {
        const QString message =
            refusal(QStringLiteral("imaps://ann@h.example:%1").arg(QLatin1String(port)));
        EXPECT_TRUE(message.contains(QStringLiteral("1 to 65535")))
            << port << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("ann@h.example"))) << message.toStdString();
    }
}

TEST_F(ImapLocationTest, NameAfterHashNamesTheTopFolder) {
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example#Work")).displayName,
              QStringLiteral("Work"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example:994#My%20Mail")).displayName,
              QStringLiteral("My Mail"));
    EXPECT_EQ(
        parseImapLocation(QStringLiteral("imaps://ann@h.example?tls=&#B%C3%BCro")).displayName,
        QString::fromUtf8("B\u00fcro"));
    // An empty name keeps the default rather than an empty top folder.
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@h.example#")).displayName,
              QStringLiteral("ann@h.example"));
}

TEST_F(ImapLocationTest, UserMayHoldAnEncodedAtSign) {
    const ImapAccount account =
        parseImapLocation(QStringLiteral("imaps://ann%40example.com@outlook.office365.com"));
    EXPECT_EQ(account.user, QStringLiteral("ann@example.com"));
    EXPECT_EQ(account.host, QStringLiteral("outlook.office365.com"));
    EXPECT_EQ(account.displayName, QStringLiteral("ann@example.com@outlook.office365.com"));
    // The canonical text reads back as the same account.
    EXPECT_EQ(parseImapLocation(account.location()).user, account.user);
}

TEST_F(ImapLocationTest, QueryOptionsAreRead) {
    const ImapAccount account = parseImapLocation(QStringLiteral(
        "imaps://ann@h.example?cafile=/etc/ca%20dir/ca.pem&password-command=pass%20show%20mail"));
    EXPECT_EQ(account.caFile, QStringLiteral("/etc/ca dir/ca.pem"));
    EXPECT_EQ(account.passwordCommand, QStringLiteral("pass show mail"));
    EXPECT_EQ(account.signIn(), SignInKind::PasswordCommand);
    EXPECT_TRUE(account.oauthMechanism.isEmpty());
    // Options never become part of the canonical location.
    EXPECT_EQ(account.location(), QStringLiteral("imaps://ann@h.example"));

    const ImapAccount oauth = parseImapLocation(
        QStringLiteral("imaps://ann@h.example?token-command=oama%20access%20ann#Mail"));
    EXPECT_EQ(oauth.signIn(), SignInKind::OAuth2);
    EXPECT_EQ(oauth.tokenCommand, QStringLiteral("oama access ann"));
    EXPECT_EQ(oauth.oauthMechanism, QStringLiteral("XOAUTH2"));
    EXPECT_EQ(oauth.displayName, QStringLiteral("Mail"));
    EXPECT_EQ(
        parseImapLocation(QStringLiteral("imaps://ann@h.example?token-command=t&auth=OAuthBearer"))
            .oauthMechanism,
        QStringLiteral("OAUTHBEARER"));
}

TEST_F(ImapLocationTest, OptionsMayBeWrittenWithPlainSpaces) {
    const ImapAccount account = parseImapLocation(
        QStringLiteral("imaps://ann@h.example?password-command=pass show mail/ann+work#Work"));
    EXPECT_EQ(account.passwordCommand, QStringLiteral("pass show mail/ann+work"));
    EXPECT_EQ(account.displayName, QStringLiteral("Work"));
}

TEST_F(ImapLocationTest, InconsistentOrUnknownOptionsAreRefused) {
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example?colour=blue"))
                    .contains(QStringLiteral("unknown option \"colour\"")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example?auth=plain&token-command=t"))
                    .contains(QStringLiteral("xoauth2 or oauthbearer")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example?auth=xoauth2"))
                    .contains(QStringLiteral("token-command")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example?token-command=a&password-command=b"))
                    .contains(QStringLiteral("both")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example?tls=off"))
                    .contains(QStringLiteral("only takes the value none")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@h.example/INBOX"))
                    .contains(QStringLiteral("not a folder")));
}

TEST_F(ImapLocationTest, PasswordInsideTheLocationIsRefusedWithoutRepeatingIt) {
    for (const char* location :
         {"imaps://ann:Hunter2secret@h.example", "imaps://ann:Hunter2secret@h.example:993#Work",
          "imap://ann:Hunter2secret@localhost?tls=none", "imaps://ann:@h.example",
          "imaps://ann:Hunter2/secret@h.example", "imaps://ann:Hunter2?secret@h.example",
          "imaps://ann:Hunter2#secret@h.example", "imaps://ann@h.example?password=Hunter2secret",
          "imaps://ann@h.example?PASSWORD=Hunter2secret", "imaps://ann@h.example:Hunter2secret",
          "imaps://ann@h.example?pass=Hunter2secret"}) {
        const QString message = refusal(QLatin1String(location));
        EXPECT_FALSE(message.isEmpty()) << location;
        EXPECT_FALSE(message.contains(QStringLiteral("Hunter2")))
            << location << ": " << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("secret")))
            << location << ": " << message.toStdString();
    }
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann:Hunter2secret@h.example"))
                    .contains(QStringLiteral("keyring")));
}

TEST_F(ImapLocationTest, LocationsAreRepeatedWithoutSecrets) {
    const std::pair<const char*, const char*> cases[] = {
        {"imaps://ann:Hunter2@h.example", "imaps://ann:\u2026@h.example"},
        {"imaps://ann:Hunter2@h.example:993#Work", "imaps://ann:\u2026@h.example:993#Work"},
        {"imaps://ann:Hun/ter2@h.example", "imaps://ann:\u2026@h.example"},
        {"imaps://ann:Hun?ter2@h.example", "imaps://ann:\u2026@h.example"},
        {"IMAP://ann:Hun#ter2@h.example/", "IMAP://ann:\u2026@h.example/"},
        {"imaps://ann:Hun@ter2@h.example", "imaps://ann:\u2026@h.example"},
        {"imaps://ann@h.example?password=Hunter2#Work", "imaps://ann@h.example#Work"},
        {"imaps://ann@h.example:993?token-command=oama%20access%20a@b.example",
         "imaps://ann@h.example:993"},
        {"imaps://ann:Hun?ter2@h.example?token-command=a@b", "imaps://ann:\u2026@b"},
        {"imaps://ann@h.example", "imaps://ann@h.example"},
        {"maildir:/home/ann:Hunter2@x/Mail", "maildir:/home/ann:Hunter2@x/Mail"},
        {"/srv/a:b@c.tidystore", "/srv/a:b@c.tidystore"},
    };
    for (const auto& [written, shown] : cases) {
        EXPECT_EQ(locationWithoutSecrets(QString::fromUtf8(written)), QString::fromUtf8(shown))
            << written;
    }
}

TEST_F(ImapLocationTest, PlainTextOnlyToLoopbackAndOnlyWhenAsked) {
    for (const char* location :
         {"imap://ann@127.0.0.1:1143?tls=none", "imap://ann@127.8.9.10?tls=none",
          "imap://ann@[::1]:1143?tls=none", "imap://ann@localhost?tls=none",
          "imap://ann@LocalHost:1143?TLS=none"}) {
        SCOPED_TRACE(location);
        if (QByteArray(location).contains("TLS=")) {
            // Option names are exact, as in the settings file.
            EXPECT_TRUE(refusal(QLatin1String(location)).contains(QStringLiteral("\"TLS\"")));
            continue;
        }
        EXPECT_EQ(parseImapLocation(QLatin1String(location)).tls, TlsMode::None);
    }
    const ImapAccount v6 = parseImapLocation(QStringLiteral("imap://ann@[::1]:1143?tls=none"));
    EXPECT_EQ(v6.host, QStringLiteral("::1"));
    EXPECT_EQ(v6.port, 1143);
    EXPECT_EQ(v6.location(), QStringLiteral("imap://ann@[::1]:1143"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imap://ann@localhost?tls=none")).port, 143);

    for (const char* location :
         {"imap://ann@mail.example.org?tls=none", "imap://ann@192.168.1.2?tls=none",
          "imap://ann@[2001:db8::1]?tls=none", "imap://ann@localhost.example.org?tls=none",
          "imap://ann@128.0.0.1?tls=none", "imap://ann@0.0.0.0?tls=none"}) {
        const QString message = refusal(QLatin1String(location));
        EXPECT_TRUE(message.contains(QStringLiteral("loopback")))
            << location << ": " << message.toStdString();
    }
    EXPECT_TRUE(refusal(QStringLiteral("imap://ann@mail.example.org?tls=none"))
                    .contains(QStringLiteral("mail.example.org")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://ann@localhost?tls=none"))
                    .contains(QStringLiteral("imap://")));
}

TEST_F(ImapLocationTest, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.255.0.9", "::1", "[::1]", "localhost", "LOCALHOST",
                             "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(isLoopbackHost(QLatin1String(host))) << host;
    }
    for (const char* host : {"", "128.0.0.1", "::2", "10.0.0.1", "localhost.example",
                             "mail.example.org", "0.0.0.0", "::"}) {
        EXPECT_FALSE(isLoopbackHost(QLatin1String(host))) << host;
    }
}

TEST_F(ImapLocationTest, InternationalAndOddHosts) {
    const ImapAccount idn =
        parseImapLocation(QString::fromUtf8("imaps://ann@m\u00e4il.B\u00fccher.example"));
    EXPECT_EQ(idn.host, QStringLiteral("xn--mil-qla.xn--bcher-kva.example"));
    EXPECT_EQ(idn.displayName, QString::fromUtf8("ann@m\u00e4il.b\u00fccher.example"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@xn--bcher-kva.example")).host,
              QStringLiteral("xn--bcher-kva.example"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://ann@192.0.2.7:1993")).host,
              QStringLiteral("192.0.2.7"));
    EXPECT_EQ(parseImapLocation(QStringLiteral("  imaps://ann@h.example  ")).host,
              QStringLiteral("h.example"));

    for (const char* location :
         {"imaps://ann@", "imaps://ann@:993", "imaps://ann@exa mple.org", "imaps://ann@a..b",
          "imaps://ann@[::1", "imaps://ann@[zz::1]", "imaps://ann@[127.0.0.1]",
          "imaps://ann@[::1]x", "imaps://ann@h.example\\x", "imaps://ann@.h.example"}) {
        const QString message = refusal(QLatin1String(location));
        EXPECT_TRUE(message.contains(QStringLiteral("ann")))
            << location << ": " << message.toStdString();
    }
}

TEST_F(ImapLocationTest, LocationsThatAreNotAccountsAreRefused) {
    EXPECT_TRUE(
        refusal(QStringLiteral("https://ann@h.example")).contains(QStringLiteral("imaps://")));
    EXPECT_TRUE(refusal(QStringLiteral("")).contains(QStringLiteral("imaps://")));
    EXPECT_TRUE(
        refusal(QStringLiteral("imaps:ann@h.example")).contains(QStringLiteral("imaps://")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://h.example")).contains(QStringLiteral("no user")));
    EXPECT_TRUE(refusal(QStringLiteral("imaps://@h.example")).contains(QStringLiteral("no user")));
}

TEST_F(ImapLocationTest, SettingsFileSuppliesOptionsAndTheLocationWins) {
    writeSettings(
        "[ann@h.example]\n"
        "cafile=/srv/ca.pem\n"
        "token-command=oama access ann@h.example\n"
        "auth=oauthbearer\n"
        "[bob@h.example]\n"
        "password-command=pass show bob\n");
    const ImapAccount fromFile = parseImapLocation(QStringLiteral("imaps://ann@h.example"));
    EXPECT_EQ(fromFile.caFile, QStringLiteral("/srv/ca.pem"));
    EXPECT_EQ(fromFile.tokenCommand, QStringLiteral("oama access ann@h.example"));
    EXPECT_EQ(fromFile.oauthMechanism, QStringLiteral("OAUTHBEARER"));

    const ImapAccount overridden = parseImapLocation(
        QStringLiteral("imaps://ann@H.Example?cafile=/tmp/mine.pem&auth=xoauth2"));
    EXPECT_EQ(overridden.caFile, QStringLiteral("/tmp/mine.pem"));
    EXPECT_EQ(overridden.oauthMechanism, QStringLiteral("XOAUTH2"));
    EXPECT_EQ(overridden.tokenCommand, QStringLiteral("oama access ann@h.example"));

    EXPECT_EQ(parseImapLocation(QStringLiteral("imaps://bob@h.example")).passwordCommand,
              QStringLiteral("pass show bob"));
    // Another user on the same host has no options.
    EXPECT_TRUE(parseImapLocation(QStringLiteral("imaps://carl@h.example")).caFile.isEmpty());
}

TEST_F(ImapLocationTest, SettingsFileMayAskForPlainTextOnlyOnLoopback) {
    writeSettings(
        "[ann@localhost]\ntls=none\n"
        "[ann@mail.example.org]\ntls=none\n");
    EXPECT_EQ(parseImapLocation(QStringLiteral("imap://ann@localhost:1143")).tls, TlsMode::None);
    EXPECT_TRUE(refusal(QStringLiteral("imap://ann@mail.example.org"))
                    .contains(QStringLiteral("loopback")));
}

TEST_F(ImapLocationTest, SettingsFileWithAPasswordIsRefusedWithoutRepeatingIt) {
    writeSettings("[ann@h.example]\npassword=Hunter2secret\n");
    const QString message = refusal(QStringLiteral("imaps://ann@h.example"));
    EXPECT_TRUE(message.contains(QStringLiteral("holds a password"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Hunter2"))) << message.toStdString();
}

TEST_F(ImapLocationTest, SettingsFileNamesAnInternationalHostEitherWay) {
    writeSettings(QString::fromUtf8("[ann@b\u00fccher.example]\ncafile=/srv/u.pem\n"
                                    "[bob@xn--bcher-kva.example]\ncafile=/srv/a.pem\n")
                      .toUtf8());
    EXPECT_EQ(parseImapLocation(QString::fromUtf8("imaps://ann@B\u00fccher.example")).caFile,
              QStringLiteral("/srv/u.pem"));
    EXPECT_EQ(parseImapLocation(QString::fromUtf8("imaps://bob@b\u00fccher.example")).caFile,
              QStringLiteral("/srv/a.pem"));
}

}  // namespace
}  // namespace tf::store::imap
