# cmake -D INPUT=FILE -D OUTPUT=FILE.cpp -D NAME=identifier -P embed_text.cmake
# Writes a C++ file that holds INPUT's text as the constant char array NAME in namespace scriptasm.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT}.partial
  "// Generated from ${INPUT}; do not edit.\n"
  "namespace scriptasm {\nextern const char ${NAME}[];\n"
  "const char ${NAME}[] = R\"embedded(${text})embedded\";\n}\n")
file(RENAME ${OUTPUT}.partial ${OUTPUT})
