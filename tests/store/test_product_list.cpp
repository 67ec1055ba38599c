/*
 * Loads the [PRODUCT] section of LME.conf into a list of three-part entries. The tests cover how
 * lines are split, the fifty-character cut, reloading from a wide-text file whose name differs in
 * case, and the shipped file.
 */
#include "store/ProductList.h"

#include "RefTestHome.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductList, LoadsEntriesSplitAtTheFirstTwoCommas) {
    RefTestHome home;
    // Only keys of the [PRODUCT] section are read, and the five entries come from Product0, 3, 6,
    // 10 and 19. Product1 (one comma), Product2 (empty first part), Product4X, Product20 and the
    // other sections' keys are not loaded.
    home.Write("LME.conf", "[OTHER]\nProduct0=X,Y,Z\n"
                           "[PRODUCT]\n"
                           "Product0=CA , Copper , Grade A\n"
                           "Product1=one,comma only\n"
                           "Product2=,leading,comma\n"
                           "Product3=AL,Aluminium,a,b,c\n"
                           "Product10=ZN,Zinc,SHG\n"
                           "Product6=NI,Nickel,\n"
                           "Product19=  SN,Tin,99.85  \n"
                           "Product20=PB,Lead,never\n"
                           "Product4X=bad,key,x\n"
                           "[NEXT]\nProduct5=after,the,section\n");
    CProductList p;
    p.Load();
    ASSERT_EQ(p.GetCount(), 5);
    // The first part keeps its trailing space, while the second and third parts lose theirs.
    EXPECT_EQ(p.GetAt(0)->first, L"CA ");
    EXPECT_EQ(p.GetAt(0)->second, L"Copper");
    EXPECT_EQ(p.GetAt(0)->third, L"Grade A");
    EXPECT_EQ(p.GetAt(1)->third, L"a,b,c");
    // Keys after missing ones are still read, in key order.
    EXPECT_EQ(p.GetAt(2)->first, L"NI");
    EXPECT_EQ(p.GetAt(2)->third, L"");
    EXPECT_EQ(p.GetAt(3)->first, L"ZN");
    EXPECT_EQ(p.GetAt(4)->third, L"99.85");
    // Asking past the last entry gives null.
    EXPECT_EQ(p.GetAt(5), nullptr);
}

TEST(ProductList, ValuesAreCutAtFiftyCharacters) {
    RefTestHome home;
    home.Write("LME.conf", "[PRODUCT]\nProduct0=A,B," + std::string(100, 'c') + "\n");
    CProductList p;
    p.Load();
    ASSERT_EQ(p.GetCount(), 1);
    // The value is cut at fifty characters, so after the four of "A,B," the third part keeps 46
    // c's.
    EXPECT_EQ(p.GetAt(0)->third.GetLength(), 50 - 4);
}

TEST(ProductList, ReloadReplacesTheWholeList) {
    RefTestHome home;
    home.Write("LME.conf", "[PRODUCT]\nProduct0=A,B,C\nProduct1=D,E,F\n");
    CProductList p;
    p.Load();
    ASSERT_EQ(p.GetCount(), 2);
    // UTF-16 with its mark, as a wide-text file may come.
    std::string utf16 = "\xFF\xFE";
    // Putting a zero byte after each ASCII byte gives little-endian UTF-16 with CRLF line ends.
    for (char ch : std::string("[PRODUCT]\r\nProduct3=G,H,I\r\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    home.Write("lme.CONF", utf16);
    std::remove(home.Path("LME.conf").c_str());
    // The name matches despite its case, and the two old entries are replaced, not added to.
    EXPECT_TRUE(p.ReloadIfOwnFile(L"lme.conf"));
    ASSERT_EQ(p.GetCount(), 1);
    EXPECT_EQ(p.GetAt(0)->second, L"H");
    std::remove(home.Path("lme.CONF").c_str());
    // With no file, loading empties the list.
    p.Load();
    EXPECT_EQ(p.GetCount(), 0);
}

TEST(ProductList, ShippedFileOfTheStandInServer) {
    RefTestHome home;
    home.Write("LME.conf", ShippedFile("LME.conf"));
    CProductList p;
    p.Load();
    ASSERT_GE(p.GetCount(), 6);
    EXPECT_EQ(p.GetAt(0)->first, L"CA");
    EXPECT_EQ(p.GetAt(0)->second, L"Copper");
    EXPECT_EQ(p.GetAt(0)->third, L"LME Copper Grade A");
}

}  // namespace
