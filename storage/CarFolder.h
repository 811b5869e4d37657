// A car's folder below the documents folder, and the upload files in it.
//
// Plain functions with no shared state: the upload workers call them from their
// own threads while the main thread writes new upload files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace carfolder {

// documents/carID. None (with an ERROR line) when carID is not the canonical
// upper-case UUID form, so a damaged identifier never leads a path out of the
// documents folder; none without a line when there is no documents folder.
std::optional<std::filesystem::path> pathForCarID(const OptionalText& carID);

// Makes the folder unless something exists at its path. True when it exists afterwards.
bool createFolder(const OptionalText& carID);
// Removes the folder with everything in it. True when something is still there afterwards.
bool removeFolder(const OptionalText& carID);

// The identifiers of the car folders in the documents folder (folders named by a
// canonical car identifier; anything else is not a car folder), sorted.
std::vector<std::string> carIDsWithFolders();

// "SerializedScanToolResponses-....json": the names flushes give upload files.
bool isUploadFileName(const std::string& name);
// The car's upload files (full paths), sorted by name; empty for a missing folder.
std::vector<std::filesystem::path> uploadFilesForCarID(const OptionalText& carID);
// True when the car folder holds at least one upload file: the same filter as
// uploadFilesForCarID, so what waits is exactly what the uploader sends.
bool hasUploadFiles(const OptionalText& carID);
// Deletes one upload file of the car; refuses (false, ERROR line) anything that is
// not an upload file name. True when the file is gone afterwards.
bool removeUploadFile(const OptionalText& carID, const std::string& fileName);

// Renames an upload file of the car that cannot be sent to "<name>.unreadable"
// (which no longer counts as waiting), with one ERROR line. The new path, or none.
std::optional<std::filesystem::path> setUploadFileAside(const OptionalText& carID, const std::string& fileName);

}  // namespace carfolder
