#include <gtest/gtest.h>

#include "common/variant.h"

using namespace korvitan;

TEST(Variant, VarCoalesceReplacesOnlyNullAndEmpty) {
    EXPECT_EQ(VarCoalesce(Variant(0), Variant(-1)), Variant(0));
    EXPECT_EQ(VarCoalesce(Variant(false), Variant(true)), Variant(false));
    EXPECT_EQ(VarCoalesce(Variant(QString()), Variant(QStringLiteral("x"))), Variant(QString()));
    EXPECT_EQ(VarCoalesce(Variant::Null(), Variant(-1)), Variant(-1));
    EXPECT_EQ(VarCoalesce(Variant(), Variant(-1)), Variant(-1));
    EXPECT_TRUE(VarCoalesce(Variant(), Variant::Null()).IsNull());
}

TEST(Variant, NullAndEmptyAreDistinct) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_FALSE(Variant().IsNull());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_NE(Variant(), Variant::Null());
    EXPECT_EQ(Variant().ToInt(), 0);
    EXPECT_EQ(Variant().ToString(), "");
    EXPECT_THROW(Variant::Null().ToInt(), VariantError);
    EXPECT_THROW(Variant::Null().ToString(), VariantError);
}

TEST(Variant, Conversions) {
    EXPECT_EQ(Variant(QStringLiteral(" 42 ")).ToInt(), 42);
    EXPECT_THROW(Variant(QStringLiteral("4x")).ToInt(), VariantError);
    EXPECT_THROW(Variant(qint64{1} << 40).ToInt(), VariantError);
    EXPECT_EQ(Variant(2.5).ToInt(), 2);  // ties to even
    EXPECT_EQ(Variant(3.5).ToInt(), 4);
    EXPECT_EQ(Variant(Currency{12345}).ToDouble(), 1.2345);
    EXPECT_TRUE(Variant(qint64{5}).ToBool());
    EXPECT_TRUE(Variant(QStringLiteral("True")).ToBool());
    EXPECT_EQ(Variant(true).ToInt(), 1);
    EXPECT_EQ(Variant(TDateTime(45000.5)).ToDouble(), 45000.5);
    EXPECT_EQ(Variant(QStringLiteral("Příliš")).type(), Variant::Type::Text);
    EXPECT_EQ(Variant(1.0).type(), Variant::Type::Float);
    EXPECT_EQ(Variant(1).type(), Variant::Type::Integer);
}
