#pragma once
// The window's side of the about and developer page tests: toasts and
// messages are recorded, message dialogs answered as the test says.

#include "common/global_state.h"

#include <QStringList>

namespace about_test {

class PageTestUi : public GlobalUi {
public:
    PageTestUi() { globalState().setUi(this); }
    ~PageTestUi() override { globalState().setUi(nullptr); }
    bool hasCurrentContext() const override { return true; }
    void showNotifier(const QString &text, MessageLevel) override { toasts.append(text); }
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *, bool) override
    {
        if (auto message = std::dynamic_pointer_cast<const MessageDialogView>(view))
            messages.append({message->title, message->message});
        std::optional<QVariant> answer = messageAnswer;
        co_return answer;
    }

    // What a message dialog closes with (none: dismissed).
    std::optional<QVariant> messageAnswer = QVariant(true);
    QStringList toasts;
    QList<QPair<QString, QString>> messages;
};

} // namespace about_test
