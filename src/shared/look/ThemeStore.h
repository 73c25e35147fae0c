#pragma once
// The theme settings in the shared suite. Whoever renders widgets reads them through current()
// once for a wave of renders and hands them to the widgets in the render's environment (see
// lookValue in WidgetRoot.h): the host at its start, at every reload of all widgets and for
// its menu's previews, the render command once per run. current() goes to the suite on every
// call, so a change the app stores shows at the next such wave (the app asks the host for one
// when it applies a look).
// The app keeps one ThemeStore whose every assignment is announced and written at once; its
// previews draw the settings it holds, or a draft, without going through the suite.
#include "platform/core/Defaults.h"
#include "shared/look/ThemeSettings.h"

#include <QObject>
#include <optional>

namespace velk {

class ThemeStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("velk.theme.v1");

    // Starts from the settings stored in the shared suite.
    explicit ThemeStore(QObject* parent = nullptr);
    // The same against another store, for tests and tools.
    explicit ThemeStore(Defaults suite, QObject* parent = nullptr);

    ThemeSettings settings() const { return settings_; }
    // Announces the new value to every observer, then writes it. Assigning an equal value
    // still writes it, so applying the unchanged look repairs an unreadable stored one.
    void setSettings(const ThemeSettings& settings);

    // The settings now stored, or the default when nothing usable is there (absent key, not
    // data, malformed JSON, a missing member, an unknown surface). Read from the store on every
    // call, decoded again only when the stored bytes changed; callable from any thread. A bad
    // stored value is left as it is.
    static ThemeSettings current();
    static ThemeSettings current(const Defaults& suite);

    // Writes the whole document, replacing what was stored; an encoding failure writes
    // nothing.
    static void save(const ThemeSettings& settings);
    static void save(const ThemeSettings& settings, Defaults suite);

signals:
    void settingsChanged(const velk::ThemeSettings& settings);

private:
    std::optional<Defaults> suite_; // the shared suite when empty
    ThemeSettings settings_;
};

} // namespace velk
