#include <gtest/gtest.h>

#include "data/parameters/screen_parameter_table.h"
#include "paramdb/screen_parameters/parameter.h"

namespace paramdb {
namespace {

TEST(ScreenParameterTable, EveryRowPassesTheDescriptorRules) {
    for (std::int16_t p = 0; p < kScreenParameterCount; ++p) {
        EXPECT_EQ(parameter_validateDescriptor(romdata::screenParameterTable(), p), 0) << "row " << p;
    }
}

TEST(ScreenParameterTable, RowsFollowTheReceiverParametersAndTheInterfaceList) {
    const auto table = romdata::screenParameterTable();
    EXPECT_EQ(table[0].flags, 0x6170);
    EXPECT_EQ(table[12].stepParameter, 271);
    EXPECT_EQ(table[12].protectionRule, 1);
    EXPECT_EQ(table[74].protectionRule, 21);
    EXPECT_EQ(table[161].protectionRule, 70);
    EXPECT_EQ(table[265].protectionRule, 83);
    EXPECT_EQ(table[230].flags, 0x7168);
    EXPECT_EQ(table[230].receiverUnit, 37);
    EXPECT_EQ(table[275].valueType, 2);
    EXPECT_EQ(table[280].unitStorage[0], 51);
    for (const int row : {52, 68, 69, 70, 78, 79, 80, 95, 96, 111, 119, 128, 129, 130, 138, 152, 191}) {
        EXPECT_NE(table[static_cast<std::size_t>(row)].attributeStorage, nullptr) << "row " << row;
    }
}

}  // namespace
}  // namespace paramdb
