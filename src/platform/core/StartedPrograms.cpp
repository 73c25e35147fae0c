/*
 * Keeps, for each environment variable this process replaces, the value the session gave before
 * the first replacement, and gives those values back to the programs it starts.
 * replaceInThisProcess records the old value under the mutex, then sets the new one;
 * startedProgramEnvironment copies the current environment and restores each recorded name.
 */
#include "platform/core/StartedPrograms.h"

#include <QProcess>
#include <map>
#include <mutex>
#include <optional>

namespace velk {

namespace {

struct SessionValues {
    std::mutex mutex;
    // By name: the session's own value, or nothing where the session set none.
    std::map<QByteArray, std::optional<QByteArray>> values;
};

SessionValues& sessionValues()
{
    static SessionValues kept;
    return kept;
}

} // namespace

void replaceInThisProcess(const char* name, const QByteArray& value)
{
    SessionValues& kept = sessionValues();
    const std::lock_guard lock(kept.mutex);
    const QByteArray key(name);
    if (!kept.values.contains(key))
        kept.values.emplace(key, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value);
}

QProcessEnvironment startedProgramEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    SessionValues& kept = sessionValues();
    const std::lock_guard lock(kept.mutex);
    for (const auto& [name, value] : kept.values) {
        const QString key = QString::fromLocal8Bit(name);
        // An empty optional means the session set no value, so the name is removed rather than set
        // to an empty string.
        if (value)
            env.insert(key, QString::fromLocal8Bit(*value));
        else
            env.remove(key);
    }
    return env;
}

bool startProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(startedProgramEnvironment());
    return process.startDetached();
}

} // namespace velk
