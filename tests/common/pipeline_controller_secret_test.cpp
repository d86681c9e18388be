#include "common/controller_secret.h"

#include <gtest/gtest.h>

namespace {

struct MemoryStore {
    std::optional<QString> value;
    int saves = 0;
    ControllerSecretStore store()
    {
        return {[this]() -> QCoro::Task<std::optional<QString>> { co_return value; },
                [this](QString secret) -> QCoro::Task<bool> {
                    value = secret;
                    ++saves;
                    co_return true;
                }};
    }
};

TEST(ControllerSecret, MadeOnceThenReused)
{
    MemoryStore memory;
    memory.value = QStringLiteral("  ");
    const QString first = QCoro::waitFor(ensureControllerSecret(memory.store()));
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(memory.value, first);
    EXPECT_EQ(QCoro::waitFor(ensureControllerSecret(memory.store())), first);
    EXPECT_EQ(memory.saves, 1);
    EXPECT_NE(generateControllerSecret(), generateControllerSecret());
}

} // namespace
