/*
 * Compares two views of the same enumerations at run time: Qt's meta-object entries and the C++
 * name helpers. One template checks a single enumeration, and a fold expression runs it over a
 * list of types, so another enumeration is covered by adding it to that list. A second test sends
 * single values through QVariant, to text, from text and to an integer.
 */
#include "enums/enums.h"

#include <QMetaEnum>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// What QML sees of an enumeration (its meta-object entry) must match the
// names the C++ side uses: same type name, same members in the same order.
template <typename E>
void expectMetaEnumMatches()
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    const QString type = QString::fromLatin1(EnumMeta<E>::typeName);
    // A fatal failure returns from this instantiation only, so the enumerations after it are still
    // checked.
    ASSERT_TRUE(meta.isValid()) << qPrintable(type);
    EXPECT_STREQ(meta.scope(), "DravikEnums");
    EXPECT_EQ(QString::fromLatin1(meta.enumName()), type);
    EXPECT_TRUE(meta.isScoped()) << qPrintable(type);
    // The counts must agree before the loop starts, because each index is cast to E and handed to
    // enumName().
    ASSERT_EQ(meta.keyCount(), enumCount<E>()) << qPrintable(type);
    for (int i = 0; i < meta.keyCount(); ++i) {
        QString key = QString::fromLatin1(meta.key(i));
        if (key.endsWith(QLatin1Char('_'))) // a C++ keyword with its trailing underscore
            key.chop(1);
        EXPECT_EQ(key, enumName(static_cast<E>(i))) << qPrintable(type);
        // Position and value must coincide: members run 0, 1, 2 without gaps, which the cast above
        // relies on.
        EXPECT_EQ(meta.value(i), i) << qPrintable(type);
    }
}

template <typename... E>
void expectAllMatch()
{
    (expectMetaEnumMatches<E>(), ...);
}

} // namespace

TEST(EnumMeta, EveryEnumerationIsVisibleToQmlWithItsMemberNames)
{
    expectAllMatch<GroupType, Mode, LogLevel, CoreEventType, FindProcessMode, InterfaceNameMode, TunStack, DnsMode, ExternalControllerStatus, GeodataLoader, RouteMode, ProxiesType, ProxiesLayout, ProxyCardType, ProxiesSortType, ProxiesIconStyle, AccessControlMode, AccessSortType, OverwriteType, RuleAction, RuleTarget, RuleScene, GeoResource, MessageLevel, TrafficUnit, TrayIconColor, PageLabel, CoreStatus, SupportPlatform, NavigationItemMode, ViewMode, ProfileType, ResultType, AuthorizeCode, TunAuthorizationState, CommonCardType, ItemPosition, Language, LoadingTag, QueryTag, UpdatingScope, FunctionTag>();
}

TEST(EnumMeta, ValuesTravelThroughQVariantByName)
{
    EXPECT_EQ(QVariant::fromValue(GroupType::LoadBalance).toString(), QStringLiteral("LoadBalance"));
    EXPECT_EQ(QVariant::fromValue(DnsMode::fakeIp).toString(), QStringLiteral("fakeIp"));
    EXPECT_EQ(QVariant(QStringLiteral("global")).value<Mode>(), Mode::global);
    EXPECT_EQ(QVariant::fromValue(PageLabel::connections).toInt(), enumIndex(PageLabel::connections));
}
