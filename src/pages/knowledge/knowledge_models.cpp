/*
 * Runs two pages, the article list and a single article, through one fetch routine. fetch() awaits
 * the subclass's request(), which parks the answer in m_answer, and then calls apply(), which
 * moves it into the shown state. The list page hands its answer on to a category model, which
 * builds one article model per category. start(), refresh() and sheetRefresh() lead to the same
 * fetch(), so they share one generation counter.
 */
#include "pages/knowledge/knowledge_models.h"

#include "common/notice/notice_client.h"
#include "common/notice/notice_content.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pages/knowledge/knowledge_rules.h"
#include "pagekit/panelkit/error_funnel.h"

#include <QUrl>

// ---- article rows ----

// The age texts follow the language.
KnowledgeArticleModel::KnowledgeArticleModel(QObject *parent) : QAbstractListModel(parent) { followLanguage(this); }

int KnowledgeArticleModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant KnowledgeArticleModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KnowledgeItem &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case Qt::DisplayRole:
    case TitleRole:
        return item.title;
    case HasTimeRole:
        return item.updatedAt.has_value();
    case TimeTextRole:
        // Measured from the time given to setItems(), not from the present, so the text stays as
        // it is until new items are set.
        return item.updatedAt ? knowledge::articleAgeText(m_nowMs, *item.updatedAt) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> KnowledgeArticleModel::roleNames() const
{
    return {{IdRole, "articleId"}, {TitleRole, "title"}, {HasTimeRole, "hasTime"}, {TimeTextRole, "timeText"}};
}

void KnowledgeArticleModel::setItems(const QList<KnowledgeItem> &items, qint64 nowMs)
{
    // The items and their reference time change inside one reset, so a view does not read new
    // articles against the old time.
    beginResetModel();
    m_items = items;
    m_nowMs = nowMs;
    endResetModel();
}

// ---- categories ----

KnowledgeCategoryModel::KnowledgeCategoryModel(QObject *parent) : QAbstractListModel(parent) {}

int KnowledgeCategoryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_names.size()); }

QVariant KnowledgeCategoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return m_names.at(index.row());
    case CountRole:
        // m_names and m_articles run in parallel: setList() appends to both in the same step, so a
        // row that is valid for one is valid for the other.
        return m_articles.at(index.row())->rowCount();
    case ArticlesRole:
        return QVariant::fromValue(static_cast<QObject *>(m_articles.at(index.row())));
    default:
        return {};
    }
}

QHash<int, QByteArray> KnowledgeCategoryModel::roleNames() const
{
    return {{NameRole, "name"}, {CountRole, "count"}, {ArticlesRole, "articles"}};
}

void KnowledgeCategoryModel::setList(const KnowledgeListResponse &list, qint64 nowMs)
{
    beginResetModel();
    // The list holds plain pointers, so clearing it frees nothing. This copy keeps the old models
    // reachable for deletion after the reset.
    const QList<KnowledgeArticleModel *> old = m_articles;
    m_names.clear();
    m_articles.clear();
    for (const auto &[name, items] : list.data) {
        auto *articles = new KnowledgeArticleModel(this);
        articles->setItems(items, nowMs);
        m_names.append(name);
        m_articles.append(articles);
    }
    endResetModel();
    // Delegates still hold the old rows until they are rebuilt.
    for (KnowledgeArticleModel *articles : old)
        articles->deleteLater();
}

KnowledgeArticleModel *KnowledgeCategoryModel::articlesAt(int row) const
{
    // A row outside the list, such as -1 for no selection, gives null, so callers must check the
    // result.
    return row >= 0 && row < m_articles.size() ? m_articles.at(row) : nullptr;
}

// ---- shared page state ----

KnowledgePageModel::KnowledgePageModel(PanelApi *api, QObject *parent) : PanelViewModel(api, parent) {}

void KnowledgePageModel::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(fetch(), QStringLiteral("knowledge"));
}

void KnowledgePageModel::refresh() { fireAndForget(fetch(), QStringLiteral("knowledge")); }

bool KnowledgePageModel::sheetRefresh()
{
    if (m_sheetRefreshing || !mounted())
        return false;
    // Set before the task is launched, because a QCoro task runs at once up to its first
    // suspension. Set afterwards, the flag could stay on after a fetch that had ended without
    // waiting.
    m_sheetRefreshing = true;
    emit sheetRefreshingChanged();
    fireAndForget(runSheetRefresh(), QStringLiteral("knowledge"));
    return true;
}

QCoro::Task<> KnowledgePageModel::runSheetRefresh()
{
    const Life life = this->life();
    // fetch() also completes when a later fetch has overtaken it, so the sheet's flag can clear
    // while the page is still loading.
    co_await fetch();
    if (!life)
        co_return;
    m_sheetRefreshing = false;
    emit sheetRefreshingChanged();
}

QCoro::Task<> KnowledgePageModel::fetch()
{
    if (!mounted())
        co_return;
    // Marks this fetch as the latest. If fetch 1 is waiting when fetch 2 raises the counter to 2,
    // fetch 1 later finds 1 != 2 and leaves without touching the loading flag or the error, which
    // fetch 2 will settle.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // The old error goes at once, but the last list or article stays, so it can still be read
    // during a reload and after a failed one.
    m_error.reset();
    emit stateChanged();

    const Life life = this->life();
    std::exception_ptr failure;
    try {
        const QString language = knowledge::languageCode(knowledge::interfaceLanguage());
        co_await request(language);
    } catch (...) {
        // Kept rather than handled here, so that success and failure pass the same check below.
        failure = std::current_exception();
    }
    // A page that is gone, or a later fetch, decides what is shown.
    if (!life || generation != m_generation)
        co_return;
    if (failure)
        m_error = userErrorText(failure);
    else
        apply();
    m_loading = false;
    emit stateChanged();
}

// ---- the knowledge centre ----

KnowledgeListModel::KnowledgeListModel(QObject *parent) : KnowledgeListModel(nullptr, parent) {}

KnowledgeListModel::KnowledgeListModel(PanelApi *panel, QObject *parent)
    : KnowledgePageModel(panel, parent), m_categories(new KnowledgeCategoryModel(this))
{
}

QCoro::Task<> KnowledgeListModel::request(QString language)
{
    PanelApi *panel = api();
    // Without a panel the request fails like any other, and fetch() turns the exception into the
    // page's error text.
    if (!panel)
        throwError(MessageException(appLocalizations().getKnowledgeListFailed()));
    QCoro::Task<KnowledgeListResponse> fetching = panel->fetchKnowledgeList(language);
    m_answer = co_await std::move(fetching);
}

void KnowledgeListModel::apply()
{
    if (!m_answer)
        return;
    m_list = std::move(m_answer);
    // Moving out of an optional leaves it holding a moved-from value. The reset is what makes the
    // check above see that no answer is waiting.
    m_answer.reset();
    // One clock reading serves the whole list, so ages in different categories compare with the
    // same moment.
    m_categories->setList(*m_list, Clock::instance().nowMs());
}

// ---- one article ----

KnowledgeDetailModel::KnowledgeDetailModel(QObject *parent) : KnowledgeDetailModel(nullptr, parent) {}

KnowledgeDetailModel::KnowledgeDetailModel(PanelApi *panel, QObject *parent) : KnowledgePageModel(panel, parent) {}

void KnowledgeDetailModel::setKnowledgeId(qint64 id)
{
    if (m_id == id)
        return;
    // Storing the id starts no fetch. request() reads it when it runs, so it has to be set before
    // start() or refresh() for that article to load.
    m_id = id;
    emit knowledgeIdChanged();
}

QString KnowledgeDetailModel::dateText() const
{
    // Both the article and its update time may be absent; either case gives an empty text.
    return m_detail && m_detail->updatedAt ? knowledge::articleDateText(*m_detail->updatedAt) : QString();
}

QCoro::Task<> KnowledgeDetailModel::request(QString language)
{
    PanelApi *panel = api();
    if (!panel)
        throwError(MessageException(appLocalizations().getKnowledgeDetailFailed()));
    QCoro::Task<KnowledgeDetailResponse> fetching = panel->fetchKnowledgeDetail(m_id, language);
    KnowledgeDetailResponse answer = co_await std::move(fetching);
    m_answer = std::move(answer.data);
}

void KnowledgeDetailModel::apply()
{
    if (!m_answer)
        return;
    m_detail = std::move(m_answer);
    m_answer.reset();
}

bool KnowledgeDetailModel::openLink(const QVariant &address) const
{
    if (!address.isValid() || address.isNull())
        return false;
    const QString text = notices::scriptTrim(address.toString());
    // Relative addresses stop here: "guide/setup" has no scheme.
    if (text.isEmpty() || QUrl(text).scheme().isEmpty())
        return false;
    if (!notices::isOpenableLink(text))
        return false;
    // The opener is optional. Without one the link counts as not handed on, otherwise the opener's
    // own result is returned.
    UrlOpener *opener = appSeams().urlOpener;
    return opener && opener->open(QUrl(text));
}
