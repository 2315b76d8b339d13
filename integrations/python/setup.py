"""The wheel's tag. One that carries libkvr.so.1 (which scripts/build_python.sh puts beside the
modules) holds machine code for the platform it was built on, though no Python extension: it is
tagged py3-none-<platform>. One without it uses the system's libkvr and is py3-none-any."""

import sysconfig
from pathlib import Path

from setuptools import setup
from wheel.bdist_wheel import bdist_wheel

CARRIES_LIBRARY = (Path(__file__).parent / "src" / "kvr" / "libkvr.so.1").exists()


class PlatformWheel(bdist_wheel):
    def finalize_options(self) -> None:
        if CARRIES_LIBRARY and self.plat_name is None:
            self.plat_name = sysconfig.get_platform()
        super().finalize_options()


setup(cmdclass={"bdist_wheel": PlatformWheel})
