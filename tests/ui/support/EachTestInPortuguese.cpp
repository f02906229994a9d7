#include "ui/text/Language.h"

#include <gtest/gtest.h>

namespace
{
/** The language is the process's own: a test that switches it would otherwise hand its choice to every test after it
    in the same process, which then reads texts in a language it never chose. */
class EachTestInPortuguese : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { ui::setLanguage (ui::Language::portuguese); }
};

[[maybe_unused]] const bool appended = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append (new EachTestInPortuguese);
    return true;
}();
} // namespace
