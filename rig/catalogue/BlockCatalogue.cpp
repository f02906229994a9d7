/*
 * Builds the table of block types that the rest of the program looks up. Each row goes through
 * `makeType`, which fills a `BlockType` with its texts, category, parameter list and switching
 * flags, and stores a pointer to the `construct` instance for its block class. No block is built
 * while the table is made; that happens when a caller invokes an entry's factory with the entry.
 * `BlockRegistry::all` assembles the rows on its first call and then hands out the same constant
 * vector, and `tarvolen_block_catalogue` gives the linker a plain C name that pulls this code in.
 */
#include "rig/catalogue/BlockCatalogue.h"

#include "rig/blocks/amp/AmpParams.h"
#include "rig/bounded/ResponseFile.h"
#include "rig/blocks/amp/TubeAmpBlock.h"
#include "rig/blocks/cabinet/CabIrBlock.h"
#include "rig/blocks/cabinet/CabModelBlock.h"
#include "rig/blocks/cabinet/CabinetParams.h"
#include "rig/blocks/capture/CaptureParams.h"
#include "rig/blocks/capture/NamAmpBlock.h"
#include "rig/blocks/delay/DelayParams.h"
#include "rig/blocks/delay/DigitalDelay.h"
#include "rig/blocks/delay/DualDelay.h"
#include "rig/blocks/delay/PingPongDelay.h"
#include "rig/blocks/delay/ReverseDelay.h"
#include "rig/blocks/delay/SwellDelay.h"
#include "rig/blocks/delay/TapeDelay.h"
#include "rig/blocks/drive/BensonPreamp.h"
#include "rig/blocks/drive/Boosts.h"
#include "rig/blocks/drive/DriveParams.h"
#include "rig/blocks/dynamics/CaliFet.h"
#include "rig/blocks/drive/Kilt.h"
#include "rig/blocks/drive/Moonshine.h"
#include "rig/blocks/drive/MorningGlory.h"
#include "rig/blocks/drive/Protein.h"
#include "rig/blocks/drive/Wanderer.h"
#include "rig/blocks/dynamics/CompressorParams.h"
#include "rig/blocks/dynamics/OptoLa.h"
#include "rig/blocks/dynamics/SpSqueeze.h"
#include "rig/blocks/eq/EqParams.h"
#include "rig/blocks/eq/GraphicEq.h"
#include "rig/blocks/eq/ParametricEq.h"
#include "rig/blocks/modulation/JulietDeluxe.h"
#include "rig/blocks/modulation/ModulationParams.h"
#include "rig/blocks/modulation/RotaryChorus.h"
#include "rig/blocks/modulation/SupremeChorus.h"
#include "rig/blocks/modulation/Tremolo.h"
#include "rig/blocks/pitch/MicroOctave.h"
#include "rig/blocks/pitch/PitchParams.h"
#include "rig/blocks/pitch/PitchPedal.h"
#include "rig/blocks/pitch/Ricochet.h"
#include "rig/blocks/reverb/CloudSeedReverb.h"
#include "rig/blocks/reverb/ReverbParams.h"
#include "rig/blocks/reverb/SkyReverb.h"
#include "rig/blocks/reverb/SpringReverb.h"
#include "rig/blocks/utility/FreezeBlock.h"
#include "rig/blocks/utility/GainBlock.h"
#include "rig/blocks/utility/UtilityParams.h"
#include "rig/blocks/utility/VolumeBlock.h"
#include "rig/catalogue/BlockFactory.h"
#include "rig/model/BlockRegistry.h"

namespace rig
{
namespace
{
    // One choice per entry, which `makeType` turns into two flags of `BlockType`. Because it is a
    // single value, an entry made there cannot have both flags set. The enum is unscoped so that
    // the rows below can write the bare names.
    enum Switching
    {
        plain,
        tail,
        selfBypass
    };

    // An entry whose factory builds a `BlockClass` from the entry.
    template <typename BlockClass>
    BlockType makeType (const char* id, const char* name, Category category, Switching switching, const char* files,
                        const char* description, std::vector<ParamSpec> params)
    {
        // Fields that are not assigned below keep whatever `BlockType` gives them by default, so a
        // field added to the type needs a line here, and usually an argument, before the table can
        // set it.
        BlockType type;
        type.id = id;
        type.name = name;
        type.category = category;
        // The list arrives by value, built by the call in the table row, and is moved on, so its
        // specs are not copied a second time. `params` must not be read after this line.
        type.params = std::move (params);
        // Compares against one enumerator for each flag: `tail` gives tail true and selfBypass
        // false, `selfBypass` the reverse, and `plain` leaves both false.
        type.tail = switching == tail;
        type.selfBypass = switching == selfBypass;
        type.fileWildcard = files;
        type.description = description;
        // Stores the address of the function instantiated for this class, without calling it. The
        // class must derive from `Block` and be constructible from a `const BlockType&`; one that
        // is not fails to compile here, not when a user adds the block.
        type.factory = construct<BlockClass>;
        return type;
    }

    // Short names that keep each row's id, name, category and switching together on one line.
    // `amps` and `namAmps` are separate categories, as are `cabs` and `impulse`, so a modelled
    // amplifier and a capture are not filed together.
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
    constexpr auto reverb = Category::reverb;
    constexpr auto util = Category::utilities;
} // namespace

// Has external linkage because the header declares it, yet lives beside the table since `makeType`
// sits in the unnamed namespace and can be used only here. Each call makes a new entry; the one
// the registry serves is the copy that `all` pushes.
BlockType describeJuliet()
{
    return makeType<JulietDeluxe> ("mod_juliet", "Vibe Vibrato", mod, plain, "",
                                   "vibrato e chorus analogico com rampa e tap", julietParams());
}

/*
    The catalogue: the types in table order. Presets and block-preset folders store these type ids and
    parameter ids, blocks address their values by the named indices of their family's parameter list
    (rig/blocks/<family>/), and the views list the entries in this order: ids, lists and order are a file
    format and must not change. Each entry names the block class its factory builds (the vibe's entry sits
    in `describeJuliet` above).
*/
const std::vector<BlockType>& BlockRegistry::all()
{
    // A local static initialised by a lambda: C++ runs it once, on the first call, and makes other
    // threads that arrive meanwhile wait. The vector is constant afterwards, so references to its
    // entries stay valid until the program's static objects are destroyed. Nothing called while
    // the rows are built, such as a parameter list function, may call `all` itself: re-entering
    // the initialisation is undefined behaviour.
    static const std::vector<BlockType> types = [] {
        std::vector<BlockType> t;
        // Matches the rows below: 6 captures, responses, amplifiers and cabinets, 3 compressors, 6
        // delays, 5 equalisers, 5 modulations, 11 drives and boosts, 3 pitch types, 8 reverbs and
        // 3 utilities make 50. It only spares reallocations while filling; a further row would
        // still be added correctly.
        t.reserve (50);
        // clang-format off
        t.push_back (makeType<NamAmpBlock> (captureTypeId, "NAM", namAmps, plain, "*.nam",
                               "",
                               captureParams()));
        // Like the capture entry above, takes its id from a named constant instead of a literal
        // and passes a file wildcard. These two are the only rows with one; the others pass an
        // empty text. The wildcard comes from the response file code, so the pattern is kept in
        // one place.
        t.push_back (makeType<CabIrBlock> (responseTypeId, "Resposta ao impulso", impulse, plain, bounded::responseFileWildcard,
                               "",
                               impulseResponseParams()));
        t.push_back (makeType<BritAmpBlock> ("amp_brit", "British Amp", amps, plain, "",
                               "valvulado britanico, brilho e medios abertos",
                               britAmpParams()));
        t.push_back (makeType<TwinAmpBlock> ("amp_twin", "American Amp", amps, plain, "",
                               "limpo americano com muito headroom",
                               twinAmpParams()));
        // The description names the amplifier by its display name, as the American cabinet's does
        // below, so renaming an amplifier means editing its cabinet's text too. Both cabinets call
        // `cabParams`, and differ only in their texts and block class.
        t.push_back (makeType<BritCabBlock> ("cab_brit", "2x12 British", cabs, plain, "",
                               "caixa 2x12 do British Amp",
                               cabParams()));
        t.push_back (makeType<TwinCabBlock> ("cab_twin", "2x12 American", cabs, plain, "",
                               "caixa 2x12 do American Amp",
                               cabParams()));

        t.push_back (makeType<SpSqueeze> ("comp_sp", "Squeeze Comp", comp, plain, "",
                               "compressor de pedal com blend e EQ de 3 bandas",
                               squeezeCompParams()));
        t.push_back (makeType<CaliFet> ("comp_fet", "FET Comp", comp, plain, "",
                               "compressor FET rapido, estilo estudio",
                               fetCompParams()));
        t.push_back (makeType<OptoLa> ("comp_opto", "Opto Comp", comp, plain, "",
                               "compressor optico suave, estilo estudio",
                               optoCompParams()));

        // The six delays pass `tail`, as the eight reverbs do further down; no other entry does. A
        // new delay or reverb copied from a `plain` row would compile and lose the flag.
        t.push_back (makeType<DigitalDelay> ("dly_digital", "Digital Delay", delay, tail, "",
                               "delay digital limpo",
                               digitalDelayParams()));
        t.push_back (makeType<DualDelay> ("dly_dual", "Dual Delay", delay, tail, "",
                               "dois delays com tempos independentes",
                               dualDelayParams()));
        t.push_back (makeType<TapeDelay> ("dly_tape", "Tape Delay", delay, tail, "",
                               "eco de fita, quente e com modulacao",
                               tapeDelayParams()));
        t.push_back (makeType<SwellDelay> ("dly_swell", "Swell Delay", delay, tail, "",
                               "delay com volume em rampa (sem ataque)",
                               swellDelayParams()));
        t.push_back (makeType<ReverseDelay> ("dly_reverse", "Reverse Delay", delay, tail, "",
                               "delay invertido",
                               reverseDelayParams()));
        t.push_back (makeType<PingPongDelay> ("dly_pingpong", "Ping-Pong Delay", delay, tail, "",
                               "repeticoes alternando entre os lados",
                               pingPongDelayParams()));

        // The block class and the band table are given separately, and `makeType` does not check
        // that they belong together: `TenBand` goes with `kTen`, `SixBand` with `kSix`, and so on.
        // Change them as a pair. This is the only graphic equaliser that passes true as the second
        // argument.
        t.push_back (makeType<TenBand> ("eq_10", "EQ 10 bandas", eq, plain, "",
                               "EQ grafico de 10 bandas com volume",
                               graphicParams (kTen, true, "Volume", 12)));
        t.push_back (makeType<SixBand> ("eq_6", "EQ 6 bandas", eq, plain, "",
                               "EQ grafico de 6 bandas, compacto",
                               graphicParams (kSix, false, "Volume", 18)));
        t.push_back (makeType<SevenBand> ("eq_7", "EQ 7 bandas", eq, plain, "",
                               "EQ grafico de 7 bandas para guitarra",
                               graphicParams (kSeven, false, "Level", 15)));
        t.push_back (makeType<MarkBand> ("eq_mark", "EQ 5 bandas", eq, plain, "",
                               "EQ grafico de 5 bandas, estilo amp de alto ganho",
                               graphicParams (kMark, false, "Nivel", 12)));
        t.push_back (makeType<ParametricEq> ("eq_param", "EQ parametrico", eq, plain, "",
                               "",
                               describeEqParametric()));

        // Comes ready made, so it is pushed without `makeType`. Its place here still counts, since
        // the order of the pushes is the order of the table: the vibe is the first modulation
        // type.
        t.push_back (describeJuliet());
        t.push_back (makeType<BasicTrem> ("mod_basictrem", "Basic Trem", mod, plain, "",
                               "tremolo simples e quente",
                               basicTremParams()));
        t.push_back (makeType<MonolithTrem> ("mod_monolith", "Harmonic Trem", mod, plain, "",
                               "tremolo harmonico e classico",
                               monolithTremParams()));
        t.push_back (makeType<RotaryChorus> ("mod_rotary", "Rotary", mod, plain, "",
                               "chorus com movimento de caixa rotativa",
                               rotaryParams()));
        t.push_back (makeType<SupremeChorus> ("mod_supreme", "Stereo Chorus", mod, plain, "",
                               "chorus classico, quente e largo",
                               supremeChorusParams()));

        t.push_back (makeType<Wanderer> ("od_wanderer", "Horizon Drive", drive, plain, "",
                               "overdrive de 2 canais, do leve a distorcao",
                               wandererParams()));
        // Both Kilt entries use one list function and differ there only in the text they hand it,
        // so a change to `kiltParams` reaches the two types at once. Their ids and block classes
        // are separate.
        t.push_back (makeType<Kilt10> ("od_kilt10", "Multi Drive Plus", drive, plain, "",
                               "overdrive e fuzz com seletor de ganho, versao ampliada",
                               kiltParams ("Low-Cut")));
        t.push_back (makeType<KiltV2> ("od_kiltv2", "Multi Drive", drive, plain, "",
                               "overdrive e fuzz com seletor de ganho",
                               kiltParams ("Cut (Flat = off)")));
        t.push_back (makeType<BensonPreamp> ("od_benson", "Preamp Drive", drive, plain, "",
                               "pre de amplificador valvulado em pedal",
                               bensonParams()));
        // Id and display name are independent: "od_glory" is shown as "Grace Overdrive", much as
        // "rev_cloud" is shown as "Ambient". A new wording belongs in the second argument, while
        // the id stays.
        t.push_back (makeType<MorningGlory> ("od_glory", "Grace Overdrive", drive, plain, "",
                               "overdrive transparente, preserva a guitarra",
                               gloryParams()));
        t.push_back (makeType<Moonshine> ("od_moonshine", "Classic OD", drive, plain, "",
                               "overdrive classico com medios em evidencia",
                               moonshineParams()));
        t.push_back (makeType<Protein> ("od_protein", "Dual Overdrive", drive, plain, "",
                               "dois overdrives em serie (verde e azul)",
                               proteinParams()));
        // The boosts have ids of their own kind but sit in the overdrive category, so the category
        // must be read from the entry and not worked out from the id's prefix.
        t.push_back (makeType<SparkMini> ("boost_spark", "Mini Boost", drive, plain, "",
                               "boost limpo compacto",
                               sparkBoostParams()));
        t.push_back (makeType<EpBooster> ("boost_ep", "Preamp Boost", drive, plain, "",
                               "boost de pre que encorpa e da brilho",
                               epBoostParams()));
        t.push_back (makeType<GermaniumBoost> ("boost_germanium", "Germanium Boost", drive, plain, "",
                               "boost de germanio, quente e saturado",
                               germaniumBoostParams()));
        t.push_back (makeType<Katana> ("boost_katana", "Clean Boost", drive, plain, "",
                               "boost limpo com muito ganho",
                               katanaBoostParams()));

        t.push_back (makeType<MicroOctave> ("pitch_micro", "Octaver", pitch, plain, "",
                               "oitavador polifonico (oitava abaixo e acima)",
                               octaverParams()));
        // One of two entries marked `selfBypass`, the other being "util_freeze" at the end of the
        // table. The two pitch types beside it are `plain`, so the flag belongs to the entry and
        // not to the category.
        t.push_back (makeType<Ricochet> ("pitch_ricochet", "Pitch Jump", pitch, selfBypass, "",
                               "salto de afinacao momentaneo pelo footswitch",
                               pitchJumpParams()));
        t.push_back (makeType<PitchPedal> ("pitch_whammy", "Pitch Pedal", pitch, plain, "",
                               "mudanca de afinacao pelo pedal de expressao",
                               pitchPedalParams()));

        // Each reverb row has its own block class and its own list function, so one reverb's
        // parameters can change in the table without touching another row.
        t.push_back (makeType<CloudReverb> ("rev_cloud", "Ambient", reverb, tail, "",
                               "ambiencia difusa e longa",
                               cloudReverbParams()));
        t.push_back (makeType<SpringReverb> ("rev_spring", "Spring", reverb, tail, "",
                               "mola de amplificador",
                               springReverbParams()));
        t.push_back (makeType<PlateReverb> ("rev_plate", "Plate", reverb, tail, "",
                               "placa classica, brilhante e densa",
                               plateReverbParams()));
        t.push_back (makeType<HallReverb> ("rev_hall", "Hall", reverb, tail, "",
                               "salao amplo e suave",
                               hallReverbParams()));
        t.push_back (makeType<ChamberReverb> ("rev_chamber", "Chamber", reverb, tail, "",
                               "camara de eco, quente e definida",
                               chamberReverbParams()));
        t.push_back (makeType<RoomReverb> ("rev_room", "Room", reverb, tail, "",
                               "sala pequena e natural",
                               roomReverbParams()));
        t.push_back (makeType<ShimmerReverb> ("rev_shimmer", "Shimmer", reverb, tail, "",
                               "reverb com oitavas acima, etereo",
                               shimmerReverbParams()));
        t.push_back (makeType<GlitzReverb> ("rev_glitz", "Sparkle Reverb", reverb, tail, "",
                               "reverb brilhante que floresce",
                               glitzReverbParams()));

        t.push_back (makeType<VolumeBlock> ("util_volume", "Volume", util, plain, "",
                               "tambem pedal de volume (ligue ao pedal de expressao)",
                               volumeParams()));
        t.push_back (makeType<GainBlock> ("util_gain", "Gain", util, plain, "",
                               "",
                               gainParams()));
        // The last push; a row added after it comes last in the table and leaves the positions of
        // the existing entries as they are.
        t.push_back (makeType<FreezeBlock> ("util_freeze", "Freeze", util, selfBypass, "",
                               "congela o som e sustenta",
                               freezeParams()));
        // clang-format on
        return t;
    }();
    // Returns a reference to the one table. A caller that copies it into a vector of its own gets
    // separate entries, whose addresses differ from the registry's.
    return types;
}
} // namespace rig

// Named on the link line of every program that uses the catalogue (see rig/catalogue/CMakeLists.txt): the model
// calls `all` through `find`, and an archive scanned before the model's would otherwise be passed over.
extern "C" const void* tarvolen_block_catalogue()
{
    // Taking the address is enough to make this object file depend on `all`; the function is not
    // called, so the table is not built by it. The C linkage keeps the symbol's name unmangled,
    // which lets a link line spell it.
    return reinterpret_cast<const void*> (&rig::BlockRegistry::all);
}
