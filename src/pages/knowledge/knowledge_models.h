#pragma once
// The knowledge centre and the knowledge article: their states (loading,
// error text, the fetched list or article), the category and article rows
// the views list, and the refresh flag of the sheet around them.
//
// A fetch reads the interface language once, asks the panel and applies the
// answer only while the page is shown. Of overlapping fetches the latest
// started wins: an older answer is dropped.

#include "models/knowledge.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The articles of one category, in the panel's order.
class KnowledgeArticleModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of a category")
public:
    enum Roles { IdRole = Qt::UserRole + 1, TitleRole, HasTimeRole, TimeTextRole };
    explicit KnowledgeArticleModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // nowMs: the time relative texts are measured from.
    void setItems(const QList<KnowledgeItem> &items, qint64 nowMs);
    const QList<KnowledgeItem> &items() const { return m_items; }

private:
    QList<KnowledgeItem> m_items;
    qint64 m_nowMs = 0;
};

// The categories in the order of the panel's answer, each with its count and
// its article rows.
class KnowledgeCategoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of the knowledge centre")
public:
    enum Roles { NameRole = Qt::UserRole + 1, CountRole, ArticlesRole };
    explicit KnowledgeCategoryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setList(const KnowledgeListResponse &list, qint64 nowMs);
    KnowledgeArticleModel *articlesAt(int row) const;

private:
    QStringList m_names;
    QList<KnowledgeArticleModel *> m_articles;
};

// What both pages share: the three fields, the fetch generations and the
// refresh flag of the sheet that holds the page.
class KnowledgePageModel : public PanelViewModel {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool sheetRefreshing READ sheetRefreshing NOTIFY sheetRefreshingChanged)
public:
    explicit KnowledgePageModel(PanelApi *api = nullptr, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool sheetRefreshing() const { return m_sheetRefreshing; }

    // The fetch at creation (once).
    Q_INVOKABLE void start();
    // Fetches again: retry, pull-to-refresh, the bar's refresh button.
    Q_INVOKABLE void refresh();
    // The sheet's refresh action: false (and nothing happens) while an
    // earlier one runs; the flag stays set until that fetch has ended.
    Q_INVOKABLE bool sheetRefresh();

    // One fetch; completes when it has ended, applied or dropped.
    QCoro::Task<> fetch();

signals:
    void sheetRefreshingChanged();

protected:
    // Asks the panel; fails with the text to show.
    virtual QCoro::Task<> request(QString language) = 0;
    // Applies the answer kept by request().
    virtual void apply() = 0;

private:
    QCoro::Task<> runSheetRefresh();

    bool m_started = false;
    bool m_loading = true;
    bool m_sheetRefreshing = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
};

class KnowledgeListModel : public KnowledgePageModel {
    Q_OBJECT
    QML_ELEMENT
    // No list yet, or a list without any category.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(KnowledgeCategoryModel *categories READ categories CONSTANT)
public:
    explicit KnowledgeListModel(QObject *parent = nullptr);
    explicit KnowledgeListModel(PanelApi *api, QObject *parent = nullptr);

    bool empty() const { return !m_list || m_list->data.isEmpty(); }
    KnowledgeCategoryModel *categories() const { return m_categories; }

protected:
    QCoro::Task<> request(QString language) override;
    void apply() override;

private:
    std::optional<KnowledgeListResponse> m_list;
    std::optional<KnowledgeListResponse> m_answer;
    KnowledgeCategoryModel *m_categories;
};

class KnowledgeDetailModel : public KnowledgePageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 knowledgeId READ knowledgeId WRITE setKnowledgeId NOTIFY knowledgeIdChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString category READ category NOTIFY stateChanged)
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    // "yyyy-MM-dd HH:mm" of the update time; "" when the article has none.
    Q_PROPERTY(QString dateText READ dateText NOTIFY stateChanged)
public:
    explicit KnowledgeDetailModel(QObject *parent = nullptr);
    explicit KnowledgeDetailModel(PanelApi *api, QObject *parent = nullptr);

    qint64 knowledgeId() const { return m_id; }
    void setKnowledgeId(qint64 id);
    bool hasDetail() const { return m_detail.has_value(); }
    QString title() const { return m_detail ? m_detail->title : QString(); }
    QString category() const { return m_detail ? m_detail->category : QString(); }
    QString body() const { return m_detail ? m_detail->body : QString(); }
    QString dateText() const;

    // A link of the article: nothing for an absent or empty address or one
    // without a scheme; an http, https or mailto address goes to the
    // system when it can open it; other schemes do nothing. True when
    // handed on; never fails.
    Q_INVOKABLE bool openLink(const QVariant &address) const;

signals:
    void knowledgeIdChanged();

protected:
    QCoro::Task<> request(QString language) override;
    void apply() override;

private:
    qint64 m_id = 0;
    std::optional<KnowledgeDetail> m_detail;
    std::optional<KnowledgeDetail> m_answer;
};
