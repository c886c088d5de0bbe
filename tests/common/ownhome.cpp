// Every test and benchmark executable runs on a home of its own. CTest starts each test through
// run_isolated.sh, which makes one and names it in PAGEMOOR_TEST_HOME; a test or benchmark started
// any other way gets a temporary one here, before main() and so before anything looks up the
// library, data or settings folders. A test that creates or removes those folders can then never
// reach the real user's.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

class OwnHome
{
public:
    OwnHome()
    {
        const QByteArray given = qgetenv("PAGEMOOR_TEST_HOME");
        if (!given.isEmpty() && given == qgetenv("HOME"))
            return;
        m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pagemoor-test-home.XXXXXX"));
        if (!m_root->isValid())
            qFatal("No home of its own for the test: %s", qPrintable(m_root->errorString()));
        const QString root = m_root->path();
        const QString home = root + QStringLiteral("/home");
        for (const char* folder : {"/home/Pictures", "/data", "/config", "/cache", "/runtime"})
            QDir().mkpath(root + QLatin1String(folder));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setVariable("HOME", home);
        setVariable("PAGEMOOR_TEST_HOME", home);
        setVariable("XDG_DATA_HOME", root + QStringLiteral("/data"));
        setVariable("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
        setVariable("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
        setVariable("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
        setVariable("XDG_PICTURES_DIR", home + QStringLiteral("/Pictures"));
    }

private:
    static void setVariable(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    std::unique_ptr<QTemporaryDir> m_root;
};

const OwnHome ownHome;

} // namespace
