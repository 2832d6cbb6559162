/*
 * Pins the dialog init resource for the port box twice, as parsed records and as raw bytes, so
 * that the stored layout is checked without relying on the parser.
 */
#include <gtest/gtest.h>

#include "Embedded.h"
#include "resource.h"

TEST(PortList, FiveAddStringRecordsForThePortBox)
{
    win::Bytes data = restest::Embedded(RT_DLGINIT_ID, IDD_MAIN_DIALOG);
    // Four records of 8 + 6 bytes, one of 8 + 5 and the 2-byte closing zero: 56 + 13 + 2 = 71.
    EXPECT_EQ(data.size(), 71u);
    std::optional<std::vector<win::DlgInitRecord>> records = win::ParseDlgInit(data);
    ASSERT_TRUE(records.has_value());

    using Text = std::vector<std::uint8_t>;
    const Text expected[] = {
        {'C', 'O', 'M', '1', ':', 0}, {'C', 'O', 'M', '2', ':', 0}, {'C', 'O', 'M', '3', ':', 0},
        {'C', 'O', 'M', '4', ':', 0}, {'C', 'O', 'M', '5', 0},
    };
    ASSERT_EQ(records->size(), std::size(expected));
    for (std::size_t i = 0; i < records->size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*records)[i].controlId, IDC_COMBO_PORT);
        EXPECT_EQ((*records)[i].message, AFX_CB_ADDSTRING);
        EXPECT_EQ((*records)[i].data, expected[i]);
    }
}

TEST(PortList, BytesAreUnpaddedLittleEndianRecordsAndAClosingZero)
{
    win::Bytes data = restest::Embedded(RT_DLGINIT_ID, IDD_MAIN_DIALOG);
    ASSERT_EQ(data.size(), 71u);
    // The fifth record starts at 56, its text at 64; the closing zero sits at
    // the odd offset 69.
    const std::uint8_t fifth[] = {0xE9, 0x03, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00,
                                  'C', 'O', 'M', '5', 0x00, 0x00, 0x00};
    // Compares 15 bytes, from 56 up to the end at 71, so the size assertion has to come first.
    EXPECT_TRUE(std::equal(std::begin(fifth), std::end(fifth), data.begin() + 56));
}
