/*
 * Reads and saves text settings through QSettings. Each call opens a new store under the
 * organisation and a name built from the program folder, so nothing is cached between calls. A
 * save is written through at once.
 */
#include "app/Settings.h"

#include <QSettings>

namespace korvex {

const QString Settings::kOrganization = QStringLiteral("Korvex");

Settings::Settings(QString programFolder) : m_programFolder(std::move(programFolder)) {}

QString Settings::applicationName(const QString& programFolder)
{
    QString name = programFolder;
    // The "%" is replaced first; replacing it after the others would turn their %2F and %5C into
    // %252F and %255C. For example, "C:\Korvex" becomes "C:%5CKorvex".
    name.replace(QLatin1Char('%'), QLatin1String("%25"));
    name.replace(QLatin1Char('/'), QLatin1String("%2F"));
    name.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return name;
}

QString Settings::read(const QString& section, const QString& key, const QString& fallback) const
{
    const QSettings store(kOrganization, applicationName(m_programFolder));
    const QVariant value = store.value(section + QLatin1Char('/') + key);
    return value.isValid() ? value.toString() : fallback;
}

void Settings::save(const QString& section, const QString& key, const QString& value)
{
    QSettings store(kOrganization, applicationName(m_programFolder));
    store.setValue(section + QLatin1Char('/') + key, value);
    store.sync();
}

}  // namespace korvex
