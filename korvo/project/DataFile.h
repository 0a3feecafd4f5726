// Data files (.KDF): the values of the process variables that are sent to the control system,
// kept by name so that a project can have one set of values per recipe variant. The project
// remembers the data file in use.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"

// What a data file needs of the project document.
class DataFileDocument
{
public:
    virtual ~DataFileDocument() = default;
    // The stations (CStation), which own the data blocks and variables.
    virtual const CObArray& GetStationArray() = 0;
    virtual CString GetDataFilePath() const = 0;
    virtual void SetDataFilePath(const CString& path) = 0;
    // After values were taken from a file: the views are updated and the change counted.
    virtual void OnDataFileLoaded() = 0;
    // After a file was written: the main window writes its settings file.
    virtual void OnDataFileSaved() = 0;
    // A file the project could not read when it was opened: a save leaves it as it is, and
    // notes it so that the user is told.
    virtual BOOL IsKeptFile(const CString& /*path*/) const { return FALSE; }
    virtual void NoteKeptFile(const CString& /*path*/) {}
};

class CDataFile
{
public:
    static constexpr char kMagic[] = "KDF";
    static constexpr char kExtension[] = "KDF";
    // Title and filter of the file dialog and the failure text of the main window's command
    // (language library).
    static constexpr UINT kOpenTitleId = 30356;
    static constexpr UINT kFilterId = 30357;
    static constexpr UINT kSaveTitleId = 30395;
    static constexpr UINT kLoadFailedId = 30396;

    // Reads the file into the document's variables (those sent to the control system): a
    // variable with a record of its name takes the record's value, one without reads 0; with
    // applyToBlocks each data block then applies its constants. The path becomes the data file
    // in use. A file that cannot be opened or read is logged (no message box) and nothing
    // changes: the records are read whole before any value is given. TRUE when it was read;
    // `incomplete` (when given) tells whether a variable found no record of its own, and
    // `failure` (when given) gets what went wrong, naming the file.
    static BOOL Load(DataFileDocument& document, const char* path, BOOL applyToBlocks,
                     BOOL* incomplete = nullptr, CString* failure = nullptr);
    // Writes the current value of every variable sent to the control system to `path`
    // through a safe-save file. With keepUnknown the records of the existing file whose
    // variables the project no longer has are written again after them. The path becomes the
    // data file in use. A file the document keeps is not written. Failures are logged; TRUE
    // when the file was written.
    static BOOL Save(DataFileDocument& document, const char* path, BOOL keepUnknown);

    // The main window's command in file mode: a file dialog starting at the data file in use,
    // then Load; a file that could not be read is reported in a message box. TRUE when read.
    static BOOL LoadWithDialog(DataFileDocument& document, BOOL applyToBlocks);
    // Saving in file mode under a name the user chooses: the dialog starts in the folder the
    // project is saved into, with the name of the data file in use (or the project's name with
    // the extension KDF). Cancel writes nothing. TRUE when the file was written.
    static BOOL SaveWithDialog(DataFileDocument& document, const char* projectSavePath, BOOL keepUnknown);
};
