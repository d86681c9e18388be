// QML bindings to texts follow a change of language.
#include "l10n_fixture.h"

#include "l10n/follow_language.h"
#include "qml_texts.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringListModel>

#include <memory>

namespace {

// Checks that a language load reaches QML bindings and C++ objects that already exist. The fixture
// clears the language, registers the texts and builds one item whose string properties are bound
// to them; its test then loads languages and reads the same properties again. The members stand in
// order of dependence, so the object goes first and the engine last. The second test uses
// followLanguage directly, without QML.
class QmlTextsTest : public L10nTest {
protected:
    void SetUp() override
    {
        L10nTest::SetUp();
        // The import of Dravik.L10n in the source below can only resolve once the texts are
        // registered.
        registerQmlTexts();
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(R"(
            import QtQuick
            import Dravik.L10n
            Item {
                property string connect: L10n.openConnect
                property string upper: L10n.Onlinedevices
                property string reserved: L10n.auto_
                property string ago: L10n.fmt.minutesAgo(3)
                property string language: L10n.currentLanguage
            }
        )",
                           QUrl());
        // create() passes ownership to the caller, hence the unique pointer.
        object.reset(component->create());
        // A fatal check, since read() dereferences the object and the test body must not run
        // without it.
        ASSERT_TRUE(object) << component->errorString().toStdString();
    }

    QString read(const char *name) const { return object->property(name).toString(); }

    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QObject> object;
};

} // namespace

TEST_F(QmlTextsTest, BindingsUpdateAfterALanguageSwitch)
{
    EXPECT_EQ(read("connect"), QStringLiteral("Click to connect"));
    EXPECT_EQ(read("upper"), QStringLiteral("Online devices"));
    EXPECT_EQ(read("reserved"), QStringLiteral("Auto"));
    // A binding tracks the properties it reads, not the calls it makes, so this text renews itself
    // only when L10n.fmt announces a change.
    EXPECT_EQ(read("ago"), QStringLiteral("3 minutes ago"));

    loadName(QStringLiteral("zh_TW"));
    EXPECT_EQ(read("ago"), QStringLiteral("3 分鐘前"));
    EXPECT_EQ(read("language"), QStringLiteral("zh_TW"));

    loadName(QStringLiteral("zh_CN"));
    EXPECT_EQ(read("ago"), QStringLiteral("3 分钟前"));
    EXPECT_EQ(read("connect"), QStringLiteral("点击连接"));
    EXPECT_EQ(read("upper"), QStringLiteral("在线设备"));

    // No catalogue fits French, so the bindings must return to the built-in English and not stay
    // Chinese.
    loadName(QStringLiteral("fr_FR"));
    EXPECT_EQ(read("ago"), QStringLiteral("3 minutes ago"));
    EXPECT_EQ(read("connect"), QStringLiteral("Click to connect"));
}

// A model that follows the language: after a load, what it keeps is made
// again first, then each of its properties announces a change and a list's
// rows are read again; a model that has gone hears nothing.
TEST_F(L10nTest, FollowLanguageRebuildsThenAnnouncesEveryProperty)
{
    loadName(QStringLiteral("en"));
    auto item = std::make_unique<QQuickItem>();
    QStringList order;
    QString keptText = appLocalizations().openConnect();
    // The callback holds references to locals, which is sound while they outlive the item.
    followLanguage(item.get(), [&]() {
        keptText = appLocalizations().openConnect();
        order << QStringLiteral("rebuild");
    });
    // Nothing changes the visibility here, so the signal can only come from the announcement.
    // Recording keptText at that moment shows that the rebuild came first.
    QObject::connect(item.get(), &QQuickItem::visibleChanged, [&]() { order << QStringLiteral("visible:") + keptText; });
    QStringListModel rows(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    followLanguage(&rows);
    int rowsAsked = 0;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        // Both ends are inclusive: rows 0 to 1 give 1 - 0 + 1 = 2.
        rowsAsked = to.row() - from.row() + 1;
    });

    loadName(QStringLiteral("zh_CN"));
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.first(), QStringLiteral("rebuild"));
    EXPECT_TRUE(order.contains(QStringLiteral("visible:") + appLocalizations().openConnect())) << order.join(QLatin1Char(',')).toStdString();
    EXPECT_NE(keptText, QStringLiteral("Click to connect"));
    EXPECT_EQ(rowsAsked, 2);

    // With the item destroyed, the next load must not run its callback, so the count stays at one.
    item.reset();
    loadName(QStringLiteral("en"));
    EXPECT_EQ(order.count(QStringLiteral("rebuild")), 1);
}
