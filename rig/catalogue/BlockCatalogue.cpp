#include "rig/catalogue/BlockCatalogue.h"

#include "rig/blocks/CabIrBlock.h"
#include "rig/blocks/DigitalDelay.h"
#include "rig/blocks/DualDelay.h"
#include "rig/blocks/NamBlock.h"
#include "rig/blocks/PingPongDelay.h"
#include "rig/blocks/ReverseDelay.h"
#include "rig/blocks/SkyReverb.h"
#include "rig/blocks/SpringReverb.h"
#include "rig/blocks/SwellDelay.h"
#include "rig/blocks/TapeDelay.h"

#include "rig/catalogue/AmpParams.h"
#include "rig/catalogue/BlockFactory.h"
#include "rig/catalogue/CompressorParams.h"
#include "rig/catalogue/DelayParams.h"
#include "rig/catalogue/DriveParams.h"
#include "rig/catalogue/EqParams.h"
#include "rig/catalogue/ModulationParams.h"
#include "rig/catalogue/PassThroughBlock.h"
#include "rig/catalogue/ReverbParams.h"
#include "rig/catalogue/UtilityParams.h"
#include "rig/model/BlockRegistry.h"

namespace rig
{
namespace
{
    enum Switching
    {
        plain,
        tail,
        selfBypass
    };

    using Factory = std::function<std::unique_ptr<Block>()>;

    BlockType makeType (const char* id, const char* name, Category category, Switching switching, const char* files,
                        const char* description, std::vector<ParamSpec> params, Factory factory)
    {
        BlockType type;
        type.id = id;
        type.name = name;
        type.category = category;
        type.params = std::move (params);
        type.tail = switching == tail;
        type.selfBypass = switching == selfBypass;
        type.fileWildcard = files;
        type.description = description;
        type.factory = std::move (factory);
        return type;
    }

    // Gives an entry made from an identity builder its parameters and factory.
    BlockType complete (BlockType type, std::vector<ParamSpec> params, Factory factory)
    {
        type.params = std::move (params);
        type.factory = std::move (factory);
        return type;
    }

    constexpr auto amps = Category::amplifiers;
    constexpr auto namAmps = Category::namAmplifiers;
    constexpr auto comp = Category::compressor;
    constexpr auto delay = Category::delay;
    constexpr auto eq = Category::equalisation;
    constexpr auto cabs = Category::cabinets;
    constexpr auto impulse = Category::impulseResponse;
    constexpr auto mod = Category::modulation;
    constexpr auto drive = Category::overdrive;
    constexpr auto pitch = Category::pitch;
    constexpr auto util = Category::utilities;
} // namespace

BlockType describeJuliet()
{
    return makeType ("mod_juliet", "Vibe Vibrato", mod, plain, "", "vibrato e chorus analogico com rampa e tap",
                     julietParams(), factoryFor<PassThroughBlock> ("mod_juliet"));
}

/*
    The catalogue. Presets and block-preset folders store these type ids and parameter ids, blocks address their
    values by position in the parameter lists, and the views list the entries in this order: ids, lists and
    order are a file format and must not change.

    Binding a block class to its entry is a one-line change here: replace the entry's
    `factoryFor<PassThroughBlock> ("id")` by `factoryFor<TheBlockClass> ("id")` and include the class's header
    (the vibe's factory sits in `describeJuliet` above). Until then the entry builds a pass-through stand-in;
    the test BlockCatalogue.EntriesStillBuiltAsPassThrough (tests/rig/catalogue) lists the ids still built that
    way, and whoever binds a class removes its id from that list.
*/
const std::vector<BlockType>& BlockRegistry::all()
{
    static const std::vector<BlockType> types = [] {
        std::vector<BlockType> t;
        t.reserve (50);
        // clang-format off
        t.push_back (makeType ("nam", "NAM", namAmps, plain, "*.nam",
                               "",
                               captureParams(), factoryFor<NamAmpBlock> ("nam")));
        t.push_back (makeType ("ir", "Impulse Response", impulse, plain, "*.wav;*.aif;*.aiff",
                               "",
                               impulseResponseParams(), factoryFor<CabIrBlock> ("ir")));
        t.push_back (makeType ("amp_brit", "British Amp", amps, plain, "",
                               "valvulado britanico, brilho e medios abertos",
                               britAmpParams(), factoryFor<PassThroughBlock> ("amp_brit")));
        t.push_back (makeType ("amp_twin", "American Amp", amps, plain, "",
                               "limpo americano com muito headroom",
                               twinAmpParams(), factoryFor<PassThroughBlock> ("amp_twin")));
        t.push_back (makeType ("cab_brit", "2x12 British", cabs, plain, "",
                               "caixa 2x12 do British Amp",
                               cabParams(), factoryFor<PassThroughBlock> ("cab_brit")));
        t.push_back (makeType ("cab_twin", "2x12 American", cabs, plain, "",
                               "caixa 2x12 do American Amp",
                               cabParams(), factoryFor<PassThroughBlock> ("cab_twin")));

        t.push_back (makeType ("comp_sp", "Squeeze Comp", comp, plain, "",
                               "compressor de pedal com blend e EQ de 3 bandas",
                               squeezeCompParams(), factoryFor<PassThroughBlock> ("comp_sp")));
        t.push_back (makeType ("comp_fet", "FET Comp", comp, plain, "",
                               "compressor FET rapido, estilo estudio",
                               fetCompParams(), factoryFor<PassThroughBlock> ("comp_fet")));
        t.push_back (makeType ("comp_opto", "Opto Comp", comp, plain, "",
                               "compressor optico suave, estilo estudio",
                               optoCompParams(), factoryFor<PassThroughBlock> ("comp_opto")));

        t.push_back (makeType ("dly_digital", "Digital Delay", delay, tail, "",
                               "delay digital limpo",
                               digitalDelayParams(), factoryFor<DigitalDelay> ("dly_digital")));
        t.push_back (makeType ("dly_dual", "Dual Delay", delay, tail, "",
                               "dois delays com tempos independentes",
                               dualDelayParams(), factoryFor<DualDelay> ("dly_dual")));
        t.push_back (makeType ("dly_tape", "Tape Delay", delay, tail, "",
                               "eco de fita, quente e com modulacao",
                               tapeDelayParams(), factoryFor<TapeDelay> ("dly_tape")));
        t.push_back (makeType ("dly_swell", "Swell Delay", delay, tail, "",
                               "delay com volume em rampa (sem ataque)",
                               swellDelayParams(), factoryFor<SwellDelay> ("dly_swell")));
        t.push_back (makeType ("dly_reverse", "Reverse Delay", delay, tail, "",
                               "delay invertido",
                               reverseDelayParams(), factoryFor<ReverseDelay> ("dly_reverse")));
        t.push_back (makeType ("dly_pingpong", "Ping-Pong Delay", delay, tail, "",
                               "repeticoes alternando entre os lados",
                               pingPongDelayParams(), factoryFor<PingPongDelay> ("dly_pingpong")));

        t.push_back (makeType ("eq_10", "EQ 10 bandas", eq, plain, "",
                               "EQ grafico de 10 bandas com volume",
                               graphicParams (kTen, true, "Volume", 12), factoryFor<PassThroughBlock> ("eq_10")));
        t.push_back (makeType ("eq_6", "EQ 6 bandas", eq, plain, "",
                               "EQ grafico de 6 bandas, compacto",
                               graphicParams (kSix, false, "Volume", 18), factoryFor<PassThroughBlock> ("eq_6")));
        t.push_back (makeType ("eq_7", "EQ 7 bandas", eq, plain, "",
                               "EQ grafico de 7 bandas para guitarra",
                               graphicParams (kSeven, false, "Level", 15), factoryFor<PassThroughBlock> ("eq_7")));
        t.push_back (makeType ("eq_mark", "EQ 5 bandas", eq, plain, "",
                               "EQ grafico de 5 bandas, estilo amp de alto ganho",
                               graphicParams (kMark, false, "Nivel", 12), factoryFor<PassThroughBlock> ("eq_mark")));
        t.push_back (makeType ("eq_param", "EQ parametrico", eq, plain, "",
                               "",
                               describeEqParametric(), factoryFor<PassThroughBlock> ("eq_param")));

        t.push_back (describeJuliet());
        t.push_back (makeType ("mod_basictrem", "Basic Trem", mod, plain, "",
                               "tremolo simples e quente",
                               basicTremParams(), factoryFor<PassThroughBlock> ("mod_basictrem")));
        t.push_back (makeType ("mod_monolith", "Harmonic Trem", mod, plain, "",
                               "tremolo harmonico e classico",
                               monolithTremParams(), factoryFor<PassThroughBlock> ("mod_monolith")));
        t.push_back (makeType ("mod_rotary", "Rotary", mod, plain, "",
                               "chorus com movimento de caixa rotativa",
                               rotaryParams(), factoryFor<PassThroughBlock> ("mod_rotary")));
        t.push_back (makeType ("mod_supreme", "Stereo Chorus", mod, plain, "",
                               "chorus classico, quente e largo",
                               supremeChorusParams(), factoryFor<PassThroughBlock> ("mod_supreme")));

        t.push_back (makeType ("od_wanderer", "Horizon Drive", drive, plain, "",
                               "overdrive de 2 canais, do leve a distorcao",
                               wandererParams(), factoryFor<PassThroughBlock> ("od_wanderer")));
        t.push_back (makeType ("od_kilt10", "Multi Drive Plus", drive, plain, "",
                               "overdrive e fuzz com seletor de ganho, versao ampliada",
                               kiltParams ("Low-Cut"), factoryFor<PassThroughBlock> ("od_kilt10")));
        t.push_back (makeType ("od_kiltv2", "Multi Drive", drive, plain, "",
                               "overdrive e fuzz com seletor de ganho",
                               kiltParams ("Cut (Flat = off)"), factoryFor<PassThroughBlock> ("od_kiltv2")));
        t.push_back (makeType ("od_benson", "Preamp Drive", drive, plain, "",
                               "pre de amplificador valvulado em pedal",
                               bensonParams(), factoryFor<PassThroughBlock> ("od_benson")));
        t.push_back (makeType ("od_glory", "Grace Overdrive", drive, plain, "",
                               "overdrive transparente, preserva a guitarra",
                               gloryParams(), factoryFor<PassThroughBlock> ("od_glory")));
        t.push_back (makeType ("od_moonshine", "Classic OD", drive, plain, "",
                               "overdrive classico com medios em evidencia",
                               moonshineParams(), factoryFor<PassThroughBlock> ("od_moonshine")));
        t.push_back (makeType ("od_protein", "Dual Overdrive", drive, plain, "",
                               "dois overdrives em serie (verde e azul)",
                               proteinParams(), factoryFor<PassThroughBlock> ("od_protein")));
        t.push_back (makeType ("boost_spark", "Mini Boost", drive, plain, "",
                               "boost limpo compacto",
                               sparkBoostParams(), factoryFor<PassThroughBlock> ("boost_spark")));
        t.push_back (makeType ("boost_ep", "Preamp Boost", drive, plain, "",
                               "boost de pre que encorpa e da brilho",
                               epBoostParams(), factoryFor<PassThroughBlock> ("boost_ep")));
        t.push_back (makeType ("boost_germanium", "Germanium Boost", drive, plain, "",
                               "boost de germanio, quente e saturado",
                               germaniumBoostParams(), factoryFor<PassThroughBlock> ("boost_germanium")));
        t.push_back (makeType ("boost_katana", "Clean Boost", drive, plain, "",
                               "boost limpo com muito ganho",
                               katanaBoostParams(), factoryFor<PassThroughBlock> ("boost_katana")));

        t.push_back (makeType ("pitch_micro", "Octaver", pitch, plain, "",
                               "oitavador polifonico (oitava abaixo e acima)",
                               octaverParams(), factoryFor<PassThroughBlock> ("pitch_micro")));
        t.push_back (makeType ("pitch_ricochet", "Pitch Jump", pitch, selfBypass, "",
                               "salto de afinacao momentaneo pelo footswitch",
                               pitchJumpParams(), factoryFor<PassThroughBlock> ("pitch_ricochet")));
        t.push_back (makeType ("pitch_whammy", "Pitch Pedal", pitch, plain, "",
                               "mudanca de afinacao pelo pedal de expressao",
                               pitchPedalParams(), factoryFor<PassThroughBlock> ("pitch_whammy")));

        t.push_back (complete (reverbType ("rev_cloud", "Ambient", "ambiencia difusa e longa"),
                                cloudReverbParams(), factoryFor<PassThroughBlock> ("rev_cloud")));
        t.push_back (complete (reverbType ("rev_spring", "Spring", "mola de amplificador"),
                                springReverbParams(), factoryFor<SpringReverb> ("rev_spring")));
        t.push_back (complete (reverbType ("rev_plate", "Plate", "placa classica, brilhante e densa"),
                                plateReverbParams(), factoryFor<PlateReverb> ("rev_plate")));
        t.push_back (complete (reverbType ("rev_hall", "Hall", "salao amplo e suave"),
                                hallReverbParams(), factoryFor<HallReverb> ("rev_hall")));
        t.push_back (complete (reverbType ("rev_chamber", "Chamber", "camara de eco, quente e definida"),
                                chamberReverbParams(), factoryFor<ChamberReverb> ("rev_chamber")));
        t.push_back (complete (reverbType ("rev_room", "Room", "sala pequena e natural"),
                                roomReverbParams(), factoryFor<RoomReverb> ("rev_room")));
        t.push_back (complete (reverbType ("rev_shimmer", "Shimmer", "reverb com oitavas acima, etereo"),
                                shimmerReverbParams(), factoryFor<PassThroughBlock> ("rev_shimmer")));
        t.push_back (complete (reverbType ("rev_glitz", "Sparkle Reverb", "reverb brilhante que floresce"),
                                glitzReverbParams(), factoryFor<PassThroughBlock> ("rev_glitz")));

        t.push_back (makeType ("util_volume", "Volume", util, plain, "",
                               "tambem pedal de volume (ligue ao pedal de expressao)",
                               volumeParams(), factoryFor<PassThroughBlock> ("util_volume")));
        t.push_back (makeType ("util_gain", "Gain", util, plain, "",
                               "",
                               gainParams(), factoryFor<PassThroughBlock> ("util_gain")));
        t.push_back (makeType ("util_freeze", "Freeze", util, selfBypass, "",
                               "congela o som e sustenta",
                               freezeParams(), factoryFor<PassThroughBlock> ("util_freeze")));
        // clang-format on
        return t;
    }();
    return types;
}
} // namespace rig
