#pragma once
// Writes Report.xml, the document that travels with every crash and log upload (which
// machine, product, version, room and servers a report comes from), and prepares the
// "logDoc" folder a report zip is packed from. Values come from the diagnostics
// layer's report data source and the user defaults.
//
// Both operations run on the calling thread (the crash upload calls them from its
// background task), report nothing, and work in the data folder given, the Documents
// folder by default.
#include <mutex>
#include <optional>
#include <string>

class JwXmlCreate {
 public:
  // Writes "<folder>Report.xml" (mode 0600, replaced whole). Manual reports carry empty
  // error code and text; otherwise "2001" and "crash".
  static void createXml(const std::optional<std::string>& desc, const std::optional<std::string>& contact,
                        bool manual);
  static void createXml(const std::string& folder, const std::optional<std::string>& desc,
                        const std::optional<std::string>& contact, bool manual);
  // Makes "<folder>logDoc" and puts fresh copies of the "log" folder and Report.xml in
  // it, replacing what an earlier run left there.
  static void createLogDoc();
  static void createLogDoc(const std::string& folder);
  // Held while an upload fills "logDoc", packs it and clears what it put there, so that
  // the launch's crash upload and the user's upload never pack or delete each other's
  // files. Never held across a wait for the main thread.
  static std::mutex& logDocMutex();
};
