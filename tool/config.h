/*
 * Declares Config, a QObject around a QSettings object; each accessor enters the named group, acts
 * on one key and leaves the group again, so no group state carries over between calls.
 */
#ifndef CONFIG_H
#define CONFIG_H

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// Group-and-key access to the tool's settings file "cardsetup.ini" in a
// given folder.
class Config : public QObject
{
    Q_OBJECT
public:
    explicit Config(const QString &dir, QObject *parent = nullptr);
    ~Config() override;

    QVariant getValue(const QString &group, const QString &key) const;
    // Only this write calls sync at once; the two remove calls leave the flush to QSettings.
    void setValue(const QString &group, const QString &key, const QVariant &value);
    void removeValue(const QString &group, const QString &key);
    void removeGroup(const QString &group);
    QString getOneValue(const QString &group, const QString &key, const QVariant &value) const;

private:
    QSettings *settings;
};

#endif
