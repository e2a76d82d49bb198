# The RSA key of the enciphered product configuration files. The client compiles in its
# public half; the test build's writer reads the private half from the PEM file at run
# time. No key lives in the source tree: unless -DCORVA_PRODUCT_KEY=<pem> names one, the
# first configure of a build folder makes one there ("product-key.pem", mode 0600) with
# openssl, so the reader and the writer of one build always share a key. A product's
# release build names its own key.
set(CORVA_PRODUCT_KEY "" CACHE FILEPATH
    "PEM file of the product configuration's RSA private key (made in the build folder when empty)")

# corva_product_key(PEM_VAR EXPONENT_VAR MODULUS_VAR): the key file's path, its public
# exponent as two hexadecimal digits and its modulus as 256.
function(corva_product_key pem_var exponent_var modulus_var)
  if(CORVA_PRODUCT_KEY)
    get_filename_component(pem "${CORVA_PRODUCT_KEY}" ABSOLUTE)
    if(NOT EXISTS "${pem}")
      message(FATAL_ERROR "CORVA_PRODUCT_KEY: ${pem} does not exist")
    endif()
  else()
    set(pem "${CMAKE_BINARY_DIR}/product-key.pem")
    if(NOT EXISTS "${pem}")
      find_program(CORVA_OPENSSL openssl REQUIRED)
      # The umask makes the file private from its creation on; the key lands under its
      # name only once it is whole.
      execute_process(
        COMMAND sh -c "umask 077 && \"$0\" genrsa -3 -out \"$1.part\" 1024 && mv \"$1.part\" \"$1\""
                "${CORVA_OPENSSL}" "${pem}"
        RESULT_VARIABLE made ERROR_VARIABLE made_error OUTPUT_QUIET)
      if(NOT made EQUAL 0)
        message(FATAL_ERROR "making the product configuration key ${pem} failed: ${made_error}")
      endif()
      message(STATUS "Made the product configuration key ${pem}")
    endif()
  endif()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pem}")

  find_program(CORVA_OPENSSL openssl REQUIRED)
  # Only the public half is read here.
  execute_process(COMMAND "${CORVA_OPENSSL}" rsa -in "${pem}" -passin pass: -pubout
                  COMMAND "${CORVA_OPENSSL}" rsa -pubin -noout -text -modulus
                  RESULT_VARIABLE read_ok OUTPUT_VARIABLE public_out ERROR_QUIET)
  if(NOT read_ok EQUAL 0)
    message(FATAL_ERROR "${pem} is not an RSA private key openssl can read")
  endif()
  string(REGEX MATCH "Modulus=([0-9A-F]+)" _ "${public_out}")
  set(modulus "${CMAKE_MATCH_1}")
  string(REGEX MATCH "Exponent: [0-9]+ \\(0x([0-9a-fA-F]+)\\)" _ "${public_out}")
  set(exponent "${CMAKE_MATCH_1}")
  string(LENGTH "${modulus}" modulus_digits)
  string(LENGTH "${exponent}" exponent_digits)
  # The file layout carries a 1,024-bit modulus (256 digits, the top one not zero) and an
  # exponent of at most two digits.
  if(NOT modulus_digits EQUAL 256 OR modulus MATCHES "^0" OR exponent_digits EQUAL 0 OR exponent_digits GREATER 2)
    message(FATAL_ERROR "${pem}: the product configuration needs a 1024-bit RSA key with a public "
                        "exponent below 256 (openssl genrsa -3 1024)")
  endif()
  string(TOUPPER "${exponent}" exponent)
  if(exponent_digits EQUAL 1)
    set(exponent "0${exponent}")
  endif()
  set(${pem_var} "${pem}" PARENT_SCOPE)
  set(${exponent_var} "${exponent}" PARENT_SCOPE)
  set(${modulus_var} "${modulus}" PARENT_SCOPE)
endfunction()
