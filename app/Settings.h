#pragma once
// The per-user settings store: text values addressed by application, section
// and key. The application is always the program's own folder, so copies
// installed in different folders keep separate settings. The store is Qt's
// native one under the organisation "Korvex": on Linux the file
// $XDG_CONFIG_HOME/Korvex/<folder>.conf (default ~/.config), where <folder> is
// the folder path with "%", "/" and "\" written as %25, %2F and %5C.

#include <QString>

namespace korvex {

class Settings {
public:
    explicit Settings(QString programFolder);

    // The stored text, or fallback when nothing is stored.
    QString read(const QString& section, const QString& key, const QString& fallback) const;

    // Stores the text and writes it through at once, so that it survives the
    // process ending without the usual clean-up.
    void save(const QString& section, const QString& key, const QString& value);

    const QString& programFolder() const { return m_programFolder; }

    // The store's application name for a folder: a single name, never a path.
    static QString applicationName(const QString& programFolder);

    static const QString kOrganization;

private:
    QString m_programFolder;
};

}  // namespace korvex
