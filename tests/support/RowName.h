#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vantrel::test {

// Names each row of a TEST_P table after its `name` field.
struct RowName {
    template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const { return row.param.name; }
};

} // namespace vantrel::test
