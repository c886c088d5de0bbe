import QtQuick 2.15
import QtQuick.Scene3D 2.15
import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Qt3D.Extras 2.15
import Vesk 1.0

// One bending page in front of an orthographic camera: one scene unit is one window pixel, the
// spine (x 0) at the window's middle column, page y 0 at the middle row (3-D y points up).
Item {
    property var page: page

    width: 1000
    height: 800

    Scene3D {
        anchors.fill: parent
        aspects: ["input", "logic"]

        Entity {
            components: [
                RenderSettings {
                    activeFrameGraph: ForwardRenderer {
                        clearColor: "white"
                        camera: Camera {
                            projectionType: CameraLens.OrthographicProjection
                            left: -500
                            right: 500
                            bottom: -400
                            top: 400
                            nearPlane: 1
                            farPlane: 5000
                            position: Qt.vector3d(0, 0, 2000)
                            viewCenter: Qt.vector3d(0, 0, 0)
                            upVector: Qt.vector3d(0, 1, 0)
                        }
                    }
                }
            ]

            Entity {
                components: [
                    GeometryRenderer {
                        geometry: PageGeometry {
                            id: page
                            objectName: "page"
                        }
                    },
                    PhongMaterial {
                        ambient: "black"
                        diffuse: "black"
                        specular: "black"
                    }
                ]
            }
        }
    }
}
