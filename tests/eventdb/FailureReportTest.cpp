/*
 * Checks that failureText formats a report as the error number, the description in parentheses,
 * then the procedure.
 */
#include <gtest/gtest.h>

#include "eventdb/FailureReport.h"

namespace {

TEST(FailureReport, TextNamesNumberDescriptionAndProcedure)
{
    EXPECT_EQ(korvex::failureText(3078, "No table 'Section' in this database",
                                  "ReadDatabase of Form frmKorvex"),
              "Error 3078 (No table 'Section' in this database) in procedure ReadDatabase of Form frmKorvex");
}

}  // namespace
