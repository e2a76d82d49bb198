# The install layout, one for every program that finds another by its place: the client
# lives in its bundle, the launcher inside the client's bundle (it starts the program
# three folders up from its own bundle, then MacOS/), and bin/ holds a link to the client
# for the desktop entry and the shell.
set(CORVA_CLIENT_BUNDLE_DIR CorvalinkMac.app/Contents)
set(CORVA_CLIENT_PROGRAM_DIR ${CORVA_CLIENT_BUNDLE_DIR}/MacOS)
set(CORVA_LAUNCHER_BUNDLE_DIR ${CORVA_CLIENT_BUNDLE_DIR}/Library/LoginItems/Wakerly.app/Contents)

# The bundles' identifiers and the client's program name, which the launcher's
# configuration names.
set(CORVA_CLIENT_BUNDLE_ID "com.corvalink.CorvalinkMac" CACHE STRING "The client's bundle identifier")
set(CORVA_LAUNCHER_BUNDLE_ID "com.corvalink.Wakerly" CACHE STRING "The launcher's bundle identifier")
set(CORVA_CLIENT_EXECUTABLE CorvalinkMac)
