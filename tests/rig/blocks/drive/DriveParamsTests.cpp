/*
 * Ties the index constants in rig::driveParam to the parameter ids of the drive and boost types.
 * Each row gives a type id, a constant and the id expected at that place, and the shared helper
 * receives the whole table. Block code can address parameters by position, as setLiveValue does,
 * so a parameter inserted or moved without its constant would silently turn the wrong knob.
 */
#include "rig/blocks/drive/DriveParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (DriveParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::driveParam;
    // The two kilt types share one set of constants, so each constant is listed once per type: a
    // change to the parameter order of one has to be made in the other as well. A renamed
    // parameter id needs its string changed here, and a new constant needs its own row, two if it
    // belongs to the kilt set. The rows follow the types one after another, which makes a gap
    // easier to spot.
    blocktest::expectNamedParams ({
        // clang-format off
        { "od_wanderer", wanderer::on1, "on1" }, { "od_wanderer", wanderer::vol1, "vol1" },
        { "od_wanderer", wanderer::drive1, "drive1" }, { "od_wanderer", wanderer::tone1, "tone1" },
        { "od_wanderer", wanderer::gain1, "gain1" }, { "od_wanderer", wanderer::on2, "on2" },
        { "od_wanderer", wanderer::vol2, "vol2" }, { "od_wanderer", wanderer::gain2, "gain2" },
        { "od_wanderer", wanderer::treble2, "treble2" }, { "od_wanderer", wanderer::plus2, "plus2" },
        { "od_wanderer", wanderer::order, "order" },
        { "od_kilt10", kilt::volume, "volume" }, { "od_kilt10", kilt::gain, "gain" }, { "od_kilt10", kilt::tone, "tone" },
        { "od_kilt10", kilt::g1, "g1" }, { "od_kilt10", kilt::g2, "g2" }, { "od_kilt10", kilt::cut, "cut" },
        { "od_kiltv2", kilt::volume, "volume" }, { "od_kiltv2", kilt::gain, "gain" }, { "od_kiltv2", kilt::tone, "tone" },
        { "od_kiltv2", kilt::g1, "g1" }, { "od_kiltv2", kilt::g2, "g2" }, { "od_kiltv2", kilt::cut, "cut" },
        { "od_benson", benson::gain, "gain" }, { "od_benson", benson::treble, "treble" },
        { "od_benson", benson::bass, "bass" }, { "od_benson", benson::master, "master" },
        { "od_glory", glory::volume, "volume" }, { "od_glory", glory::drive, "drive" }, { "od_glory", glory::tone, "tone" },
        { "od_glory", glory::hicut, "hicut" }, { "od_glory", glory::gain, "gain" },
        { "od_moonshine", moonshine::volume, "volume" }, { "od_moonshine", moonshine::drive, "drive" },
        { "od_moonshine", moonshine::tone, "tone" }, { "od_moonshine", moonshine::blend, "blend" },
        { "od_moonshine", moonshine::gain, "gain" },
        { "od_protein", protein::blueOn, "blueon" }, { "od_protein", protein::blueLevel, "bluelevel" },
        { "od_protein", protein::blueDrive, "bluedrive" }, { "od_protein", protein::blueTone, "bluetone" },
        { "od_protein", protein::greenOn, "greenon" }, { "od_protein", protein::greenLevel, "greenlevel" },
        { "od_protein", protein::greenDrive, "greendrive" }, { "od_protein", protein::greenTone, "greentone" },
        { "od_protein", protein::hiCut, "hicut" }, { "od_protein", protein::lowCut, "lowcut" },
        { "od_protein", protein::heavy, "heavy" }, { "od_protein", protein::asym, "asym" },
        { "boost_spark", spark::boost, "boost" },
        { "boost_ep", ep::gain, "gain" }, { "boost_ep", ep::plus3, "plus3" }, { "boost_ep", ep::bright, "bright" },
        { "boost_germanium", germanium::volume, "volume" },
        { "boost_katana", katana::level, "level" }, { "boost_katana", katana::mode, "mode" },
        // clang-format on
    });
}
