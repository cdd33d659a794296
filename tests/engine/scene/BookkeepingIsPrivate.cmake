# Game code cannot call what the engine notes about its objects and components: each call below, written
# as a game file would write it, must fail to compile as private, while the public calls beside them
# compile. Run as
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<repository>/src -DWORK=<folder> -P BookkeepingIsPrivate.cmake

cmake_minimum_required(VERSION 3.25)

set(refused
  "o.bindEngine(&e)"
  "o.markDestroyRequested()"
  "o.detachChild(&o)"
  "o.adoptChild(nullptr)"
  "o.detachComponent(&c)"
  "o.appendComponent(nullptr)"
  "o.setActiveFlag(true)"
  "c.markCreated()"
  "c.markStarted()"
  "c.attach(&o)"
  "c.markDestroyRequested()"
  "e.objectActivated(o)"
  "e.objectDeactivated(o)"
  "e.componentAdded(c)"
  "e.startConditionsChanged()"
  "e.releaseRoot(&o)"
  "e.adoptRoot(nullptr)")
set(allowed "o.setActive(true)" "o.setParent(nullptr)" "e.destroy(&o)" "c.setEnabled(false)"
  "(void)c.started()" "(void)o.destroyRequested()")

set(head "#include \"engine/scene/Engine.h\"\nvoid game(engine::GameObject& o, engine::Component& c, engine::Engine& e) {\n")
set(body "")
foreach(call IN LISTS refused)
  string(APPEND body "    ${call};\n")
endforeach()
file(WRITE "${WORK}/Refused.cpp" "${head}${body}}\n")
set(body "")
foreach(call IN LISTS allowed)
  string(APPEND body "    ${call};\n")
endforeach()
file(WRITE "${WORK}/Allowed.cpp" "${head}${body}}\n")

execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only "-I${SOURCE_DIR}" "${WORK}/Allowed.cpp"
  RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the public calls do not compile, so this check proves nothing:\n${out}")
endif()

execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only "-I${SOURCE_DIR}" "${WORK}/Refused.cpp"
  RESULT_VARIABLE rc ERROR_VARIABLE out)
# GCC: "is private within this context"; Clang: "is a private member of".
string(REGEX MATCHALL "Refused\\.cpp:[0-9]+:[0-9]+: error: [^\n]*private[^\n]*" errors "${out}")
set(missing "")
set(line 3)
foreach(call IN LISTS refused)
  set(found FALSE)
  foreach(e IN LISTS errors)
    if(e MATCHES "Refused\\.cpp:${line}:")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    list(APPEND missing "${call}")
  endif()
  math(EXPR line "${line} + 1")
endforeach()
if(missing)
  message(FATAL_ERROR "game code can call the engine's bookkeeping: ${missing}\n${out}")
endif()
list(LENGTH refused n)
message(STATUS "all ${n} bookkeeping calls are private to the engine")
