/*
 * Checks how Variant tells Empty, its default state, from Null. Also covers varCoalesce and
 * conversions among integer, float, text, boolean, Currency and DateTime values.
 */
#include <gtest/gtest.h>

#include "common/variant.h"

using namespace korvitan;

// Zero, false and an empty string count as present values; only Null and Empty are replaced.
TEST(Variant, VarCoalesceReplacesOnlyNullAndEmpty) {
    EXPECT_EQ(varCoalesce(Variant(0), Variant(-1)), Variant(0));
    EXPECT_EQ(varCoalesce(Variant(false), Variant(true)), Variant(false));
    EXPECT_EQ(varCoalesce(Variant(QString()), Variant(QStringLiteral("x"))), Variant(QString()));
    EXPECT_EQ(varCoalesce(Variant::Null(), Variant(-1)), Variant(-1));
    EXPECT_EQ(varCoalesce(Variant(), Variant(-1)), Variant(-1));
    EXPECT_TRUE(varCoalesce(Variant(), Variant::Null()).isNull());
}

TEST(Variant, NullAndEmptyAreDistinct) {
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_FALSE(Variant().isNull());
    EXPECT_TRUE(Variant::Null().isNull());
    EXPECT_NE(Variant(), Variant::Null());
    // Empty converts to 0 and "", while Null refuses any conversion with VariantError.
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_THROW(Variant::Null().toInt(), VariantError);
    EXPECT_THROW(Variant::Null().toString(), VariantError);
}

TEST(Variant, Conversions) {
    EXPECT_EQ(Variant(QStringLiteral(" 42 ")).toInt(), 42);
    // Text is trimmed but must hold a whole integer, and a value beyond the 32-bit range throws.
    EXPECT_THROW(Variant(QStringLiteral("4x")).toInt(), VariantError);
    EXPECT_THROW(Variant(qint64{1} << 40).toInt(), VariantError);
    EXPECT_EQ(Variant(2.5).toInt(), 2);  // ties to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    // Currency{12345} reads as 1.2345, that is with four decimal places.
    EXPECT_EQ(Variant(Currency{12345}).toDouble(), 1.2345);
    EXPECT_TRUE(Variant(qint64{5}).toBool());
    EXPECT_TRUE(Variant(QStringLiteral("True")).toBool());
    EXPECT_EQ(Variant(true).toInt(), 1);
    EXPECT_EQ(Variant(DateTime(45000.5)).toDouble(), 45000.5);
    EXPECT_EQ(Variant(QStringLiteral("Příliš")).type(), Variant::Type::Text);
    EXPECT_EQ(Variant(1.0).type(), Variant::Type::Float);
    EXPECT_EQ(Variant(1).type(), Variant::Type::Integer);
}
