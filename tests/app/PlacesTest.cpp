// The three ways of giving a birthplace (the lists, the custom place, the detailed birthplace
// window), each followed by a cast that must use it.
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "entry/BirthplaceWindow.h"
#include "entry/CustomPlaceWindow.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Fills the custom-place window as a user would and presses 确定 (or only closes it).
modal::Hook customPlace(const char* name, const char* lon, const char* lat, bool ok, int* opened) {
    return [=](QDialog* d) {
        auto* f = static_cast<TFrmCustomAddress*>(d);
        ++*opened;
        f->FormShow();
        f->EdtAddress->setText(name);
        f->EdtLong->setText(lon);
        f->EdtLat->setText(lat);
        if (!ok) return int(QDialog::Rejected);
        f->BitBtn1Click();
        return f->result();
    };
}

}  // namespace

class PlacesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The shipped place files, so the detailed window and the lists agree.
        for (const char* f : {"address.ini", "AddrFull.ini"})
            std::filesystem::copy_file(builtProgramDir() + "dat/" + f, dir->dat(f),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Casts the panel; the engine must have taken the record's place.
    void castAndCheck(TFrmMain& w, float lon, float lat, const std::string& place) {
        w.EdtYear->setText("1990");
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid) << (fake->texts().empty() ? "" : fake->texts().back());
        EXPECT_FLOAT_EQ(TeravEx->person.fLong, lon);
        EXPECT_FLOAT_EQ(TeravEx->person.fLat, lat);
        EXPECT_EQ(TeravEx->person.addrName, place);
    }
};

TEST_F(PlacesTest, ProvinceAndCityListsThenCast) {
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(0);
    w.CboProvClick();
    w.CboCity->setCurrentIndex(3);  // 厦门市=118:5*24:29
    w.CboCityClick();
    castAndCheck(w, 118.0f + 5.0f / 60, 24.0f + 29.0f / 60, "福建省-厦门市");
    EXPECT_EQ(TeravEx->person.iProv, 0);
    EXPECT_EQ(TeravEx->person.iCity, 3);
}

TEST_F(PlacesTest, CustomPlaceOpensOnlyWhenChosenByHandThenCast) {
    int opened = 0;
    modal::setHook("FrmCustomAddress", customPlace("伦敦", "-0 10", "51 30", true, &opened));
    {
        IniFile ini = zdinit();
        ini.WriteInteger("address", "iProv", 34);
    }
    TFrmMain& w = start();
    EXPECT_EQ(opened, 0);  // not while the settings fill the panel

    // Cancel keeps the place.
    modal::setHook("FrmCustomAddress", customPlace("别处", "1 0", "1 0", false, &opened));
    w.CboProv->setCurrentIndex(34);
    w.CboProvClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.inputRecord.addrName, "未知地");

    modal::setHook("FrmCustomAddress", customPlace("伦敦", "-0 10", "51 30", true, &opened));
    w.inputRecord.index[1] = 7;
    w.CboProvClick();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(w.CboCity->currentText(), "未知地");
    EXPECT_EQ(w.inputRecord.addrName, "伦敦");
    for (int i : w.inputRecord.index) EXPECT_EQ(i, -1);
    castAndCheck(w, -10.0f / 60, 51.5f, "伦敦");

    // Filling the panel from a record does not ask either.
    TMlInfo r = w.inputRecord;
    w.SetInputFromRecord(&r);
    EXPECT_EQ(opened, 2);
}

TEST_F(PlacesTest, DetailedBirthplaceThenCastAndReopen) {
    TFrmMain& w = start();
    w.CboProv->setCurrentIndex(0);
    w.CboProvClick();
    int seen[4] = {-2, -2, -2, -2};
    modal::setHook("FrmBirthPlace", [&](QDialog* d) {
        auto* f = static_cast<TFrmBirthPlace*>(d);
        f->SaveSelection(seen);
        f->EdtAddress->setText("马尾镇");
        f->EdtAddressKeyDown();
        f->BitBtn1Click();
        return f->result();
    });
    w.SpeedButton2Click();
    // Found from the panel's province and city.
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(w.CboProv->currentText(), "福建省");
    EXPECT_EQ(w.CboCity->currentText(), "福州市");
    EXPECT_NE(w.inputRecord.addrName.find("马尾镇"), std::string::npos);
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 119.0f + 26.0f / 60);
    EXPECT_FLOAT_EQ(w.inputRecord.fLat, 26.0f + 1.0f / 60);
    int saved[5];
    std::copy(std::begin(w.inputRecord.index), std::end(w.inputRecord.index), saved);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved[2], 3);  // 马尾区
    EXPECT_GE(saved[3], 0);
    EXPECT_EQ(saved[4], -1);
    std::string place = w.inputRecord.addrName;
    castAndCheck(w, 119.0f + 26.0f / 60, 26.0f + 1.0f / 60, place);

    // Reopened, it comes up with the earlier choice; cancelled, nothing changes.
    modal::setHook("FrmBirthPlace", [&](QDialog* d) {
        static_cast<TFrmBirthPlace*>(d)->SaveSelection(seen);
        return int(QDialog::Rejected);
    });
    w.SpeedButton2Click();
    EXPECT_TRUE(std::equal(seen, seen + 4, saved));
    EXPECT_EQ(w.inputRecord.addrName, place);

    // After a pick from the lists it starts from the lists' texts again.
    w.CboCity->setCurrentIndex(3);
    w.CboCityClick();
    w.SpeedButton2Click();
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1);  // 厦门市 is the second city of the detailed lists

    // With 未知地 on the panel nothing is selected.
    w.bFillingPanel = true;
    w.CboProv->setCurrentIndex(34);
    w.CboProvClick();
    w.bFillingPanel = false;
    std::fill(std::begin(w.inputRecord.index), std::end(w.inputRecord.index), -1);
    w.SpeedButton2Click();
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[1], -1);
}
