#pragma once
// The bridge between a settings row (ConfigToggleItem.qml, ConfigOptionsItem,
// ConfigTextItem, ConfigListInputItem) and one state cell: the row shows
// `value` and hands a new value to write(), which calls the page's writer.
// A row that was dismissed writes nothing, so the cell keeps its value.
//
//   auto *tun = bindConfigCell<bool>(cells.tunEnable, [&](bool on) { ... }, this);
//   // QML: ConfigToggleItem { binding: page.tun; text: L10n.tun }

#include "providers/cell.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ConfigCellBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by bindConfigCell")
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
public:
    using Reader = std::function<QVariant()>;
    using Writer = std::function<void(const QVariant &)>;
    // normalise: text rows only; a text it maps to none is written unchanged.
    ConfigCellBinding(Reader reader, Writer writer, QObject *parent = nullptr);

    QVariant value() const { return m_reader(); }
    // Writes a value the row chose; an invalid value (dismissed) is ignored.
    Q_INVOKABLE void write(const QVariant &value);
    // Text rows: the normalised text (none: the text unchanged).
    void setNormaliser(std::function<std::optional<QString>(const QString &)> normalise) { m_normalise = std::move(normalise); }
    Q_INVOKABLE QString normalise(const QString &text) const;
    // The row's check: the normalised text must not be empty ("<title>
    // cannot be empty").
    Q_INVOKABLE QString emptyError(const QString &text, const QString &title) const;

signals:
    void valueChanged();

private:
    Reader m_reader;
    Writer m_writer;
    std::function<std::optional<QString>(const QString &)> m_normalise;
};

template <typename T>
ConfigCellBinding *bindConfigCell(std::shared_ptr<cells::Cell<T>> cell, std::function<void(const T &)> writer, QObject *parent)
{
    auto reader = [cell]() { return QVariant::fromValue(cell->value()); };
    auto write = [writer = std::move(writer)](const QVariant &v) {
        if (v.canConvert<T>())
            writer(v.value<T>());
    };
    auto binding = new ConfigCellBinding(reader, write, parent);
    cells::watchWhileAlive(binding, cell, [binding]() { emit binding->valueChanged(); });
    return binding;
}
