// The tool's settings file: reading keys as the window does, and the
// operations the window does not use.
#include "config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// All the tests write their keys under this group and read them back from it.
const QString kGroup = QStringLiteral("CONFIG_PRINTER");

class ConfigTest : public ::testing::Test {
protected:
    // Writes the settings file into the temporary folder, where a Config built from that folder
    // reads it.
    void write(const QByteArray &text)
    {
        QFile file(dir.path() + "/cardsetup.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Builds a fresh Config for each read, so every read sees the file as it is on disk at that
    // moment, including writes made by another Config.
    QVariant read(const QString &key) const { return Config(dir.path()).getValue(kGroup, key); }

    QTemporaryDir dir;
};

TEST_F(ConfigTest, MissingFileReadsAsEmpty)
{
    const QVariant v = read("MAXL");
    EXPECT_FALSE(v.isValid());
    // A missing key gives an invalid QVariant, whose conversions yield 0, 0.0 and an empty string.
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toFloat(), 0.0f);
    EXPECT_TRUE(v.toString().isEmpty());
}

TEST_F(ConfigTest, ReadsValuesAsTheWindowConvertsThem)
{
    write("[CONFIG_PRINTER]\nMAXL=abc\nMINL=656\nSCALE_X=3.2\n"
          "TITLE=\xe5\x8d\xa1\xe7\x89\x87\xe8\xae\xbe\xe7\xbd\xae\n[OTHER]\nBlackFront=1\n");
    // "abc" does not convert to a number, so toInt yields 0.
    EXPECT_EQ(read("MAXL").toInt(), 0);
    EXPECT_EQ(read("MINL").toInt(), 656);
    // The exact comparison holds because the text "3.2" and the literal 3.2f both become the same
    // nearest float.
    EXPECT_EQ(read("SCALE_X").toFloat(), 3.2f);
    EXPECT_EQ(read("TITLE").toString(), QString::fromUtf8("卡片设置"));
    EXPECT_FALSE(read("BlackFront").isValid()) << "key of another group";
}

TEST_F(ConfigTest, SetValueWritesFileAtOnce)
{
    Config writer(dir.path());
    writer.setValue(kGroup, "TITLE", QString::fromUtf8("卡片"));
    writer.setValue(kGroup, "MAXL", 1016);
    EXPECT_EQ(read("TITLE").toString(), QString::fromUtf8("卡片"));
    EXPECT_EQ(read("MAXL").toInt(), 1016);

    writer.removeValue(kGroup, "TITLE");
    EXPECT_FALSE(writer.getValue(kGroup, "TITLE").isValid());
    EXPECT_EQ(writer.getValue(kGroup, "MAXL").toInt(), 1016);
    writer.removeGroup(kGroup);
    EXPECT_FALSE(writer.getValue(kGroup, "MAXL").isValid());
}

TEST_F(ConfigTest, GetOneValueFindsIndexOfFirstEqualElement)
{
    // getOneValue returns, as text, the index of the first matching element: "b" sits at 1 and at
    // 3 and gives "1". No match, an empty value and a missing key all give "0", the same answer as
    // a match at index 0.
    write("[CONFIG_PRINTER]\nLIST=a, b, c, b\nEMPTY=\n");
    const Config config(dir.path());
    struct {
        const char *key;
        const char *value;
        const char *index;
    } const cases[] = {
        {"LIST", "b", "1"},
        {"LIST", "c", "2"},
        {"LIST", "a", "0"},
        {"LIST", "d", "0"},
        {"EMPTY", "a", "0"},
        {"MISSING", "a", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(config.getOneValue(kGroup, c.key, QString(c.value)), QString(c.index))
            << c.key << " " << c.value;
}

} // namespace
