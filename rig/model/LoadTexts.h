#pragma once

#include <array>

/**
    The texts a player can see when a block's file is loaded, in one table so that the translation layer can
    check it has every one of them. A text ending in ": " is followed by a detail (a path, a file name or
    the engine's English message) or by a second text of this table; a `Report` keeps each apart, so the view
    translates the texts as keys and shows the detail as it is.
*/
namespace rig::loadTexts
{
inline constexpr const char* noFiles = "Este bloco nao carrega arquivos.";
inline constexpr const char* threadNotStarted = "Nao foi possivel iniciar o carregamento do arquivo.";
/** Added on a line of its own when a load fails after an older request of the same block got in first. */
inline constexpr const char* nowPlaying = "Arquivo em uso: ";
inline constexpr const char* fileNotFound = "Arquivo nao encontrado: ";
/** A file the player or a preset asked for whose load failed: %1 is its name, %2 why. */
inline constexpr const char* fileNotLoaded = "%1 nao foi carregado: %2";
/** A file an earlier run died loading, left unloaded by the presets of this run; %1 is its path. */
inline constexpr const char* setAsideAfterCrash = "%1 estava sendo carregado quando o Tarvolen fechou inesperadamente; nao foi carregado de novo";
/** The folder beside the settings took no mark of a load (full, read-only): %1 is its path. */
inline constexpr const char* marksUnwritable = "Nao foi possivel gravar na pasta de configuracoes (%1): enquanto ela nao aceitar gravacao, um arquivo que feche o Tarvolen durante o carregamento sera carregado de novo na proxima abertura.";
/** A preset waiting for its files names the ones still loading while the preset before it plays on. */
inline constexpr const char* stillLoading = "Arquivo ainda carregando: ";
inline constexpr const char* captureNotLoaded = "Nao foi possivel carregar a captura: ";
inline constexpr const char* captureInvalid = "Arquivo de captura invalido.";
inline constexpr const char* captureNotMono = "Esta captura nao e mono (entrada/saida). Formato nao suportado.";
inline constexpr const char* captureNotPrepared = "Falha ao preparar a captura: ";
// What is wrong with a capture file that did not load, said after `captureNotLoaded`; the engine's own message
// names library internals and goes to the log.
inline constexpr const char* captureUnreadable = "Nao foi possivel ler o arquivo.";
inline constexpr const char* captureNotJson = "O arquivo nao e um JSON valido.";
inline constexpr const char* captureMissingKey = "Falta no arquivo o campo: ";
inline constexpr const char* captureWrongType = "Um campo do arquivo tem o tipo errado.";
inline constexpr const char* captureArchitecture = "Arquitetura de modelo nao suportada: ";
inline constexpr const char* captureVersion = "Versao do formato nao suportada: ";
inline constexpr const char* captureContent = "O conteudo da captura e invalido.";
/** Followed by the file's name: a file far larger than any capture is not read at all. */
inline constexpr const char* captureTooLarge = "Arquivo de captura grande demais (maximo 64 MB): ";
/** The capture loaded but sent samples that are not numbers (its weights overflow): the block went silent. */
inline constexpr const char* captureNotFinite = "A captura gerou valores invalidos e foi silenciada.";
/** The capture loaded, but adds more to a guitar's note than any amp or pedal does: the block went silent. */
inline constexpr const char* captureTooLoud = "A captura aumenta o volume mais do que qualquer captura real (mais de +40 dB) e foi silenciada.";
/** The capture loaded, but its file gives a loudness or levels no real capture has: it plays at its own level. */
inline constexpr const char* captureCalibration = "Calibracao da captura fora da faixa real: tocando sem calibracao.";
inline constexpr const char* impulseUnreadable = "Nao foi possivel ler o IR (use .wav, .aiff, .flac ou .ogg).";
/** Named as a WAV, AIFF, FLAC or Ogg file, its bytes are none of them. */
inline constexpr const char* impulseNotAudio = "O arquivo nao contem audio: nao e WAV, AIFF, FLAC nem Ogg, apesar do nome.";
/** A WAV, AIFF, FLAC or Ogg file whose header or samples no file of its kind holds. */
inline constexpr const char* impulseDamaged = "O arquivo de audio esta danificado (cabecalho ou amostras invalidos).";
/** The file is missing or this user may not read it. */
inline constexpr const char* impulseCannotOpen = "Nao foi possivel abrir o arquivo (removido ou sem permissao de leitura).";
/** An Ogg page whose bytes do not match its checksum. */
inline constexpr const char* impulseBadChecksum = "O IR em Ogg esta danificado: uma pagina nao confere com sua soma de verificacao.";
/** A FLAC file holding more audio than its header declares, which would play cut short. */
inline constexpr const char* impulseMoreThanDeclared = "O IR em FLAC contem mais audio do que seu cabecalho declara (arquivo danificado?).";
inline constexpr const char* impulseChannels = "O IR precisa ser mono ou estereo.";
inline constexpr const char* impulseTooLong = "IR longo demais (maximo 10 s).";
inline constexpr const char* impulseRate = "Taxa do IR alta demais (maximo 384 kHz).";
/** The file ends before what its header declares: nothing of it is read. */
inline constexpr const char* impulseCutShort = "IR incompleto (arquivo cortado): ";
/** A WAV or AIFF file whose samples are in an encoding no response is read in (compressed, 12-bit...). */
inline constexpr const char* impulseEncoding = "O IR usa uma codificacao de audio nao suportada.";
/** Nothing in the file reaches -80 dB, or it holds no sample at all: it would only mute the guitar. */
inline constexpr const char* impulseSilent = "O IR e silencioso ou vazio (nada acima de -80 dB).";
/** A FLAC file whose header does not give its length, which only a decode of the whole file would find. */
inline constexpr const char* impulseUnknownLength = "O IR nao informa sua duracao no cabecalho.";
/** An Ogg file of several streams one after the other (or beside each other): which of them would play? */
inline constexpr const char* impulseChainedOgg = "IR em Ogg encadeado (varias faixas) nao e aceito.";
/** An Ogg stream whose first sample is not at position 0 (a stretch cut out of a longer stream): the positions its
    pages give and the samples a decoder finds disagree on its length. */
inline constexpr const char* impulseOggStartsLate = "IR em Ogg que nao comeca na amostra 0 (trecho cortado de outra gravacao) nao e aceito.";
/** Ogg is taken, but only with Vorbis inside. */
inline constexpr const char* impulseOpus = "IR em Opus nao e aceito (use Ogg Vorbis, FLAC, .wav ou .aiff).";
/** Followed by the file's name: the decoder of a FLAC or Ogg file crashed on it or ran past its memory or time. */
inline constexpr const char* impulseDecoderFailed = "O decodificador falhou com este IR (arquivo danificado?): ";
/** Followed by the file's name: the decoder stopped getting on with the file (stopped, or waiting on a disk or a
    mount that hangs), which says nothing of whether the file is damaged. */
inline constexpr const char* impulseDecoderStalled = "O decodificador parou ao ler este IR: ";
/** Followed by the file's name: an Ogg Vorbis setup that declares tables far beyond what a file of its size can
    need, refused before any decoder spends seconds building them. */
inline constexpr const char* impulseExcessiveSetup = "O cabecalho do IR declara um trabalho de decodificacao muito alem do seu tamanho (arquivo danificado?): ";
/** The decoding program of FLAC and Ogg files, installed beside the program, cannot be started (missing, not
    executable, refused): every such file would fail alike, whatever it holds. %1 is where it was looked for. */
inline constexpr const char* impulseDecoderMissing = "O decodificador de FLAC/Ogg nao foi encontrado junto ao programa (%1): reinstale o Tarvolen.";
/** Followed by the path: a FIFO, a device or a folder stands where a block's file is named. */
inline constexpr const char* notARegularFile = "Nao e um arquivo comum: ";

inline constexpr std::array all { noFiles,           threadNotStarted,  nowPlaying,          fileNotFound,     fileNotLoaded,     setAsideAfterCrash, marksUnwritable, stillLoading,
                                  captureNotLoaded,  captureInvalid,    captureNotMono,      captureNotPrepared,
                                  captureUnreadable, captureNotJson,    captureMissingKey,   captureWrongType,
                                  captureArchitecture, captureVersion,  captureContent,      captureTooLarge,     captureNotFinite,    captureTooLoud,      captureCalibration,
                                  impulseUnreadable, impulseNotAudio, impulseDamaged, impulseCannotOpen, impulseBadChecksum, impulseMoreThanDeclared, impulseChannels,   impulseTooLong,      impulseRate,         impulseCutShort,
                                  impulseEncoding,   impulseSilent,     impulseUnknownLength, impulseChainedOgg,  impulseOggStartsLate, impulseOpus,
                                  impulseDecoderFailed, impulseDecoderStalled, impulseDecoderMissing, impulseExcessiveSetup, notARegularFile };
} // namespace rig::loadTexts
