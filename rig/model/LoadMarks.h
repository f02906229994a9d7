#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace rig
{
/**
    The block files whose loads are under way, kept on disk for as long as they run, so that a start after the
    program died inside a load (a capture's model or a response that the program's own code could not survive) does
    not load that file again by itself. A FLAC or Ogg response is decoded in a child process of its own, whose crash
    costs that one file and not the program.

    Each running program keeps its own mark in the folder it is given (beside the settings): "carregando-" with
    its process id and start (`RunningProcess`), the object's number and ".txt", a JSON list of paths, written whole
    to a temporary file and renamed over the mark before the load begins, and removed once no load is under way or
    the program quits (`close`). A mark whose process no longer runs (ended, a zombie, or its id taken by another
    process since) is what a program that died left: its files are set aside for the run that found it
    (`isSetAside`), and the mark is removed. Loads that end, well or not, take their file off the set-aside list, so
    the player can load it again by hand. A mark that cannot be written whole (a full or read-only folder) is not
    written at all, the one it would replace removed: the loads go on unguarded, which `takeUnwritableNotice` tells
    once. Any thread.
*/
class LoadMarks
{
public:
    /** Marks kept in `folder` (made when a mark is written); reads and removes the marks of programs that no longer
        run. */
    explicit LoadMarks (const juce::File& folder);
    /** Removes this object's mark. */
    ~LoadMarks();

    LoadMarks (const LoadMarks&) = delete;
    LoadMarks& operator= (const LoadMarks&) = delete;

    /** A load of `file` under way while it lives: marked on disk before the constructor returns, unmarked by the
        destructor. */
    class Scoped
    {
    public:
        /** Nothing is marked without marks or without a file. */
        Scoped (LoadMarks* marks, const juce::File& file);
        ~Scoped();
        Scoped (const Scoped&) = delete;
        Scoped& operator= (const Scoped&) = delete;

    private:
        LoadMarks* const marks;
        const juce::File file;
    };

    /** Whether `file` was loading when an earlier run of the program died, and no load of it has ended since. */
    bool isSetAside (const juce::File& file) const;

    /** Removes the mark and writes none after: the loads still under way belong to a program on its way out, whose
        end is no crash. As the program quits, once its loads have been told to stop. */
    void close();

    /** True the first time it is asked, once no load is under way, after a mark could not be written; false ever
        after. A crash during a load sets nothing aside for as long as the folder takes no mark; told after the
        loads, the notice is not lost among their own news. */
    bool takeUnwritableNotice();
    /** The folder the marks are kept in. */
    juce::File folder() const { return markFile.getParentDirectory(); }

    /** The prefix and extension of every mark's name. */
    static constexpr const char* namePrefix = "carregando-";
    static constexpr const char* nameSuffix = ".txt";

private:
    void begin (const juce::File& file);
    void end (const juce::File& file);
    /** Writes the loads under way over the mark, or removes it when there is none or it cannot be written whole.
        Under `lock`. */
    void write();
    void takeMarksLeftBehind (const juce::File& folder);

    mutable std::mutex lock;
    juce::File markFile;
    /** One entry a load: the same file may load into two blocks at once. */
    std::vector<juce::File> underWay;
    std::vector<juce::File> setAside;
    bool closed = false;
    bool unwritable = false;
    bool unwritableTold = false;
};
} // namespace rig
