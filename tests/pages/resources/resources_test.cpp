/*
 * Checks the resources page at two levels. Table tests call the geo_rules functions for the
 * interval, the address and the file chips. The fixture tests run a real ResourcesPageModel and
 * GeoResourceAction over shared cells, with the core's update call replaced by a recording lambda
 * and the home directory by a temporary one. Dialog answers come from ResourcesTestUi, which must
 * exist before a page opens a dialog. Edits flow from the page through the action into the patch
 * cell and back to the rows.
 */
#include "pages/resources/resources_page.h"
#include "pages/resources/resources_rules.h"

#include "common/global_state.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "providers/actions/geo_resource_action.h"
#include "support/task_result.h"
#include "widgets/overlay_host.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window: the address dialog answered as the test says, messages and
// toasts recorded.
class ResourcesTestUi : public GlobalUi {
public:
    // Registers itself as the process-wide window and clears the entry on destruction, so a second
    // instance must not overlap with the first.
    ResourcesTestUi() { globalState().setUi(this); }
    ~ResourcesTestUi() override { globalState().setUi(nullptr); }
    bool hasCurrentContext() const override { return true; }
    void showNotifier(const QString &text, MessageLevel) override { toasts.append(text); }
    // Sorts views by type. A message box is recorded and confirmed with true; a QML dialog has its
    // properties recorded and gets dialogAnswer back. Both finish without waiting for a user.
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *, bool) override
    {
        if (auto message = std::dynamic_pointer_cast<const MessageDialogView>(view)) {
            messages.append({message->title, message->message});
            co_return QVariant(true);
        }
        if (auto dialog = std::dynamic_pointer_cast<const QmlDialogView>(view))
            dialogs.append(dialog->view.properties);
        std::optional<QVariant> answer = dialogAnswer;
        co_return answer;
    }
    // Empty stands for a dismissed dialog.
    std::optional<QVariant> dialogAnswer;
    QList<QVariantMap> dialogs;
    QStringList toasts;
    QList<QPair<QString, QString>> messages;
};

QString defaultUrlOf(GeoResource resource) { return GeoResourceUrlMapExt::defaults().value(resource); }

} // namespace

TEST(ResourcesRules, IntervalDialog)
{
    struct Case {
        QString text;
        QString error;
        // Empty when nothing may be stored.
        std::optional<int> stored;
    };
    // Zero and "-1" are numbers but too small, while "1.5" is refused as not a number because only
    // whole hours count.
    const Case cases[] = {
        {"0", "Auto update interval must be greater than 0", std::nullopt},
        {"-1", "Auto update interval must be greater than 0", std::nullopt},
        {"a", "Auto Update Interval must be a number", std::nullopt},
        {"1.5", "Auto Update Interval must be a number", std::nullopt},
        {"", "Auto Update Interval cannot be empty", std::nullopt},
        {"12", "", 12},
        {"100000", "", 100000}, // no upper limit
    };
    for (const Case &k : cases) {
        EXPECT_EQ(geo_rules::intervalError(k.text), k.error) << k.text.toStdString();
        // The same text goes through both rules, which must agree: a text with an error yields no
        // value.
        EXPECT_EQ(geo_rules::intervalValue(k.text), k.stored) << k.text.toStdString();
    }
}

TEST(ResourcesRules, AddressDialog)
{
    const QString current = QStringLiteral("https://example.org/geoip.dat");
    struct Case {
        const char *name;
        std::optional<QString> answer;
        QString current;
        QString error;  // of the answer while typing
        // No value means leave the config alone; an empty string is a value that would be written.
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"unchanged", current, current, "", std::nullopt},
        {"dismissed", std::nullopt, current, "", std::nullopt},
        {"reset to the default", defaultUrlOf(GeoResource::GEOIP), current, "", defaultUrlOf(GeoResource::GEOIP)},
        {"reset when the default is current", defaultUrlOf(GeoResource::GEOIP), defaultUrlOf(GeoResource::GEOIP), "", std::nullopt},
        {"a new address", QStringLiteral("https://mirror.example/geoip.dat"), current, "", QStringLiteral("https://mirror.example/geoip.dat")},
        {"a file address is no url", QStringLiteral("file:///x"), current, "must be a url", QStringLiteral("file:///x")},
        {"empty", QString(), current, "cannot be empty", QString()},
    };
    for (const Case &k : cases) {
        // A dismissed dialog has no text to check.
        if (k.answer)
            EXPECT_EQ(geo_rules::urlError(*k.answer), k.error) << k.name;
        EXPECT_EQ(geo_rules::urlToStore(k.answer, k.current), k.stored) << k.name;
    }
}

TEST(ResourcesRules, FileChips)
{
    // Three hours and one minute ago. The spare minute keeps the age above three hours despite
    // rounding, and 59 minutes remain before it would read four.
    const DateTime recent = DateTime::fromMillisecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - 3 * 3600 * 1000 - 60000);
    struct Case {
        const char *name;
        std::optional<FileStat> info;
        std::optional<geo_rules::FileChips> chips;
    };
    // 1536 / 1024 is 1.5, shown as "1.5KB"; 5 * 1024 * 1024 bytes show as "5MB" without a decimal.
    // An empty file still has chips, unlike a missing one.
    const Case cases[] = {
        {"no file, no chips", std::nullopt, std::nullopt},
        {"time before 1971 reads unknown", FileStat{1536, std::nullopt}, geo_rules::FileChips{"1.5KB", "Unknown"}},
        {"size and age", FileStat{5 * 1024 * 1024, recent}, geo_rules::FileChips{"5MB", "3 hours ago"}},
        {"empty file", FileStat{0, recent}, geo_rules::FileChips{"0B", "3 hours ago"}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(geo_rules::fileChips(k.info), k.chips) << k.name;
}

class ResourcesPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        patch = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patchClashConfigProvider"), PatchClashConfig{});
        keys = std::make_shared<UpdatingKeys>(nullptr);
        GeoResourceDeps deps;
        deps.keys = keys;
        deps.patchClashConfig = patch;
        // Stands in for the core. It reads refusal when called, so a test may set it after
        // SetUp().
        deps.updateGeoData = [this](QString name) -> QCoro::Task<QString> {
            asked.append(name);
            co_return refusal;
        };
        geo = std::make_unique<GeoResourceAction>(std::move(deps));
        seams.patchClashConfig = patch;
        seams.updatingKeys = keys;
        seams.updateGeoResource = [this](GeoResource resource) { return geo->updateGeoResource(resource); };
        seams.updateGeoResourceUrl = [this](GeoResource resource, const QString &url) { geo->updateGeoResourceUrl(resource, url); };
        seams.homeDir = [this] { return home.path(); };
    }
    void writeFile(const QString &name, int bytes)
    {
        QFile file(QDir(home.path()).filePath(name));
        // A failed assertion leaves only this helper; the test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    QVariant role(ResourcesPageModel &page, int row, GeoResourceRows::Roles r)
    {
        // Reads through the model interface, as a view does.
        return page.rows()->data(page.rows()->index(row, 0), r);
    }

    QTemporaryDir home;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patch;
    std::shared_ptr<UpdatingKeys> keys;
    std::unique_ptr<GeoResourceAction> geo;
    QStringList asked;
    QString refusal;
    ResourcesSeams seams;
};

TEST_F(ResourcesPageTest, OptionsWriteOnlyTheirOwnFields)
{
    PatchClashConfig start;
    // A value the page does not edit, to show that it survives.
    start.logLevel = LogLevel::debug;
    patch->set(start);
    ResourcesPageModel page(seams);
    int changes = 0;
    QObject::connect(&page, &ResourcesPageModel::optionsChanged, [&] { ++changes; });
    EXPECT_EQ(page.intervalText(), "24 hours");

    page.setAutoUpdate(true);
    // Each refused answer must leave the default of 24 in place; the last one carries no value at
    // all.
    for (const QVariant &refused : {QVariant("0"), QVariant("-1"), QVariant("a"), QVariant()})
        page.submitInterval(refused);
    EXPECT_EQ(page.interval(), 24);
    page.submitInterval(QStringLiteral("12"));
    EXPECT_EQ(page.intervalText(), "12 hours");
    PatchClashConfig expected = start;
    expected.geoAutoUpdate = true;
    expected.geoUpdateInterval = 12;
    // Comparing the whole config also catches a write to a foreign field.
    EXPECT_EQ(patch->value(), expected);
    // One for the switch and one for the accepted 12; the four refused answers signal nothing.
    EXPECT_EQ(changes, 2);
}

TEST_F(ResourcesPageTest, RowsShowFilesAddressesAndUpdates)
{
    writeFile(QStringLiteral("GEOIP.dat"), 2048);
    PatchClashConfig withoutAsn;
    withoutAsn.geoXUrl.remove(GeoResource::ASN);
    patch->set(withoutAsn);
    ResourcesPageModel page(seams);
    // Watches the model's signals during the changes below and aborts on an inconsistent one.
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    QStringList names;
    for (int row = 0; row < page.rows()->rowCount(); ++row)
        names.append(role(page, row, GeoResourceRows::Name).toString());
    // This order fixes the row numbers used below: ASN is 1, GEOIP 2, GEOSITE 3.
    EXPECT_EQ(names, QStringList({"MMDB", "ASN", "GEOIP", "GEOSITE"}));
    EXPECT_FALSE(role(page, 1, GeoResourceRows::HasUrl).toBool()); // ASN: no address, no menu
    EXPECT_TRUE(role(page, 2, GeoResourceRows::HasUrl).toBool());
    EXPECT_TRUE(role(page, 2, GeoResourceRows::HasFile).toBool());
    EXPECT_EQ(role(page, 2, GeoResourceRows::SizeText).toString(), "2KB");
    EXPECT_FALSE(role(page, 3, GeoResourceRows::HasFile).toBool());

    // An update of GEOSITE: the spinner while it runs; when it ends the file
    // is read again.
    const int token = keys->start(geoResourceUpdatingKey(GeoResource::GEOSITE));
    EXPECT_TRUE(role(page, 3, GeoResourceRows::Updating).toBool());
    writeFile(QStringLiteral("GEOSITE.dat"), 10);
    EXPECT_FALSE(role(page, 3, GeoResourceRows::HasFile).toBool()); // not polled
    // Ending the update takes the token that start() returned. The row changes at once, with no
    // event loop in between.
    keys->stop(geoResourceUpdatingKey(GeoResource::GEOSITE), token);
    EXPECT_FALSE(role(page, 3, GeoResourceRows::Updating).toBool());
    EXPECT_TRUE(role(page, 3, GeoResourceRows::HasFile).toBool());
    EXPECT_EQ(role(page, 3, GeoResourceRows::SizeText).toString(), "10B");

    // A new address reaches the row.
    patch->update([](PatchClashConfig next) {
        next.geoXUrl.insert(GeoResource::ASN, QStringLiteral("https://example.org/asn.mmdb"));
        return next;
    });
    EXPECT_TRUE(role(page, 1, GeoResourceRows::HasUrl).toBool());
}

TEST_F(ResourcesPageTest, EditingTheAddress)
{
    const QString current = QStringLiteral("https://example.org/geoip.dat");
    struct Case {
        const char *name;
        std::optional<QVariant> answer;
        QString stored;
        QList<QPair<QString, QString>> messages;
    };
    const Case cases[] = {
        {"unchanged", QVariant(current), current, {}},
        {"dismissed", std::nullopt, current, {}},
        {"reset", QVariant(defaultUrlOf(GeoResource::GEOIP)), defaultUrlOf(GeoResource::GEOIP), {}},
        {"new", QVariant("https://mirror.example/g.dat"), "https://mirror.example/g.dat", {}},
        {"a refusal is a message titled by the resource", QVariant("file:///x"), current, {{"GEOIP", "URL must be a url"}}},
    };
    for (const Case &k : cases) {
        // A new window for each row, so dialogs and messages start empty.
        ResourcesTestUi ui;
        ui.dialogAnswer = k.answer;
        // The previous row may have stored another address.
        patch->update([&](PatchClashConfig next) {
            next.geoXUrl.insert(GeoResource::GEOIP, current);
            return next;
        });
        ResourcesPageModel page(seams);
        auto done = testutil::runVoid(page.runEditUrl(GeoResource::GEOIP));
        ASSERT_TRUE(testutil::waitUntil([&] { return done->done; })) << k.name;
        ASSERT_EQ(ui.dialogs.size(), 1) << k.name;
        EXPECT_EQ(ui.dialogs[0].value("title").toString(), "GEOIP");
        EXPECT_EQ(ui.dialogs[0].value("value").toString(), current);
        EXPECT_EQ(ui.dialogs[0].value("resetValue").toString(), defaultUrlOf(GeoResource::GEOIP));
        EXPECT_EQ(patch->value().geoXUrl.value(GeoResource::GEOIP), k.stored) << k.name;
        EXPECT_EQ(ui.messages, k.messages) << k.name;
    }
}

TEST_F(ResourcesPageTest, ARefusedUpdateIsAMessageTitledTip)
{
    ResourcesTestUi ui;
    ResourcesPageModel page(seams);
    refusal = QStringLiteral("download failed");
    auto done = testutil::runVoid(page.runSync(GeoResource::ASN));
    ASSERT_TRUE(testutil::waitUntil([&] { return done->done; }));
    EXPECT_EQ(asked, QStringList{"ASN"});
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].first, "tip");
    EXPECT_TRUE(ui.messages[0].second.contains("download failed")) << ui.messages[0].second.toStdString();
    EXPECT_TRUE(ui.toasts.isEmpty());
    // The spinner ends after a failure too; row 1 is ASN.
    EXPECT_FALSE(role(page, 1, GeoResourceRows::Updating).toBool());
}
