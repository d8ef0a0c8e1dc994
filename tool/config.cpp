#include "config.h"

#include <QSettings>
#include <QStringList>

Config::Config(const QString &dir, QObject *parent)
    : QObject(parent),
      settings(new QSettings(dir + "/cardsetup.ini", QSettings::IniFormat, this))
{
    settings->setIniCodec("UTF-8");
}

Config::~Config()
{
    delete settings;
}

// A missing file, group or key gives the invalid value, which converts to
// 0, 0.0 or an empty string.
QVariant Config::getValue(const QString &group, const QString &key) const
{
    settings->beginGroup(group);
    QVariant value = settings->value(key, QVariant());
    settings->endGroup();
    return value;
}

void Config::setValue(const QString &group, const QString &key, const QVariant &value)
{
    settings->beginGroup(group);
    settings->setValue(key, value);
    settings->endGroup();
    settings->sync();
}

void Config::removeValue(const QString &group, const QString &key)
{
    settings->beginGroup(group);
    settings->remove(key);
    settings->endGroup();
}

void Config::removeGroup(const QString &group)
{
    settings->beginGroup(group);
    settings->remove(QString());
    settings->endGroup();
}

// Index, in decimal, of the first list element equal to the value; "0" when
// there is none.
QString Config::getOneValue(const QString &group, const QString &key, const QVariant &value) const
{
    settings->beginGroup(group);
    const QStringList list = settings->value(key).toStringList();
    settings->endGroup();
    for (int i = 0; i < list.size(); ++i) {
        if (QVariant(list.at(i)) == value)
            return QString::number(i);
    }
    return QStringLiteral("0");
}
